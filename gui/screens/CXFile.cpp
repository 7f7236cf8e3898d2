#include "gui/screens/CXFile.h"

#include <utility>

CXFile::~CXFile() { Abort(); }

void CXFile::Raise(DWORD error) { throw CXFileException::FromError(error); }

void CXFile::CheckOpen() const
{
    if (!IsOpen())
        Raise(ERROR_INVALID_HANDLE);
}

DWORD CXFile::GetPosition() const
{
    CheckOpen();
    DWORD position = ::SetFilePointer(m_file.Get(), 0, nullptr, FILE_CURRENT);
    if (position == INVALID_SET_FILE_POINTER)
        RaiseLastError();
    return position;
}

_bstr_t CXFile::GetFilePath() const { return m_path; }

_bstr_t CXFile::GetFileName() const { return m_path; }

void CXFile::SetFilePath(const _bstr_t& path) { m_path = path; }

void CXFile::Open(const _bstr_t& path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                  DWORD disposition, DWORD flags, HANDLE templateFile)
{
    Abort();
    const wchar_t* name = path.length() ? static_cast<const wchar_t*>(path) : L"";
    HANDLE file = ::CreateFileW(name, access, shareMode, security, disposition, flags, templateFile);
    if (file == INVALID_HANDLE_VALUE)
        RaiseLastError();
    const DWORD openError = ::GetLastError();
    m_file.Reset(file);
    wchar_t full[MAX_PATH] = {};
    DWORD length = ::GetFullPathNameW(name, MAX_PATH, full, nullptr);
    m_path = (length && length < MAX_PATH) ? _bstr_t(full) : path;
    if (openError == ERROR_ALREADY_EXISTS && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS))
        SeekToEnd();
}

std::unique_ptr<CXFile> CXFile::Duplicate() const
{
    CheckOpen();
    HANDLE copy = INVALID_HANDLE_VALUE;
    HANDLE process = ::GetCurrentProcess();
    if (!::DuplicateHandle(process, m_file.Get(), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        RaiseLastError();
    auto duplicate = std::make_unique<CXFile>();
    duplicate->m_file.Reset(copy);
    duplicate->m_path = m_path;
    return duplicate;
}

DWORD CXFile::Seek(LONG offset, DWORD origin)
{
    CheckOpen();
    DWORD position = ::SetFilePointer(m_file.Get(), offset, nullptr, origin);
    if (position == INVALID_SET_FILE_POINTER)
        RaiseLastError();
    return position;
}

void CXFile::SetLength(DWORD length)
{
    Seek(static_cast<LONG>(length), FILE_BEGIN);
    if (!::SetEndOfFile(m_file.Get()))
        RaiseLastError();
}

DWORD CXFile::GetLength() const
{
    CheckOpen();
    DWORD length = ::GetFileSize(m_file.Get(), nullptr);
    if (length == INVALID_FILE_SIZE)
        RaiseLastError();
    return length;
}

DWORD CXFile::Read(void* buffer, DWORD count)
{
    CheckOpen();
    DWORD read = 0;
    if (count && !::ReadFile(m_file.Get(), buffer, count, &read, nullptr))
        RaiseLastError();
    return read;
}

void CXFile::Write(const void* buffer, DWORD count)
{
    CheckOpen();
    DWORD written = 0;
    if (count && !::WriteFile(m_file.Get(), buffer, count, &written, nullptr))
        RaiseLastError();
    // A short write without an error is a full disk.
    if (written != count)
        Raise(ERROR_DISK_FULL);
}

void CXFile::LockRange(DWORD position, DWORD count)
{
    CheckOpen();
    if (!::LockFile(m_file.Get(), position, 0, count, 0))
        RaiseLastError();
}

void CXFile::UnlockRange(DWORD position, DWORD count)
{
    CheckOpen();
    if (!::UnlockFile(m_file.Get(), position, 0, count, 0))
        RaiseLastError();
}

void CXFile::Abort()
{
    m_file.Reset();
    m_path = _bstr_t();
}

void CXFile::Flush()
{
    CheckOpen();
    if (!::FlushFileBuffers(m_file.Get()))
        RaiseLastError();
}

void CXFile::Close()
{
    CUniqueHandle file(std::move(m_file));
    m_path = _bstr_t();
    if (!file.Close())
        RaiseLastError();
}

UINT CXFile::GetBufferPtr(UINT, UINT, void** start, void** end)
{
    if (start)
        *start = nullptr;
    if (end)
        *end = nullptr;
    return 0;
}
