#pragma once
// A Windows file handle that raises CXFileException on every failing call. Positions and
// lengths are 32-bit, as the ".dgn" files never come near that size.
#include "foundation/UniqueHandle.h"
#include "gui/screens/CXFileException.h"

#include <windows.h>
#include <comutil.h>

#include <memory>

class CXFile {
public:
    CXFile() = default;
    CXFile(const CXFile&) = delete;
    CXFile& operator=(const CXFile&) = delete;
    // Closes an open file without raising.
    virtual ~CXFile();

    virtual DWORD GetPosition() const;
    virtual _bstr_t GetFilePath() const;
    virtual _bstr_t GetFileName() const;
    virtual void SetFilePath(const _bstr_t& path);
    // CreateFileW's parameters. Stores the full path; a file that existed already (error 183
    // with OPEN_ALWAYS or CREATE_ALWAYS) is positioned at its end, ready for appending.
    virtual void Open(const _bstr_t& path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                      DWORD disposition, DWORD flags, HANDLE templateFile);
    // A new file object on a duplicate of the handle, with the same access.
    virtual std::unique_ptr<CXFile> Duplicate() const;
    virtual DWORD Seek(LONG offset, DWORD origin);
    virtual void SetLength(DWORD length);
    // The length; the position is left where it was.
    virtual DWORD GetLength() const;
    virtual DWORD Read(void* buffer, DWORD count);
    virtual void Write(const void* buffer, DWORD count);
    virtual void LockRange(DWORD position, DWORD count);
    virtual void UnlockRange(DWORD position, DWORD count);
    // Closes without raising.
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    // No buffer of its own: always 0.
    virtual UINT GetBufferPtr(UINT command, UINT count, void** start, void** end);

    void SeekToEnd() { Seek(0, FILE_END); }
    void SeekToBegin() { Seek(0, FILE_BEGIN); }
    bool IsOpen() const { return m_file.IsValid(); }

private:
    [[noreturn]] static void Raise(DWORD error);
    [[noreturn]] static void RaiseLastError() { Raise(::GetLastError()); }
    void CheckOpen() const;

    CUniqueHandle m_file;
    _bstr_t m_path;
};
