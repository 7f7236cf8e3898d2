#pragma once
// The exception that carries every failure inside the DTM: an error code of the framework's
// table, a location chain (outermost catcher first, throw site last), details and, for code 512
// only, a free message that is the description itself.
#include <windows.h>
#include <comdef.h>
#include <exception>
#include <utility>

#include "foundation/SourceLocation.h"

class IBaseExceptionAdapter;

class CBaseException {
public:
    // An empty holder: code 512, no error.
    CBaseException();
    CBaseException(const _bstr_t& location, unsigned short code, const _bstr_t& details);
    // Code 512: the message is the description.
    CBaseException(const _bstr_t& location, const _bstr_t& message, const _bstr_t& details);
    // Code 549, details the COM error's report.
    CBaseException(const _bstr_t& location, const _com_error& error);
    // Code 550, details the exception's text widened in the ANSI code page.
    CBaseException(const _bstr_t& location, const std::exception& error);
    // The adapter's code and text; location is location + "\n".
    CBaseException(const _bstr_t& location, const IBaseExceptionAdapter& adapter);
    // inner with location prepended to its chain.
    CBaseException(const _bstr_t& location, const CBaseException& inner);
    // Each of the above with the location of a code site.
    template <class... Rest>
    CBaseException(const CodeSite& site, Rest&&... rest) : CBaseException(FormatCodeSite(site), std::forward<Rest>(rest)...)
    {
    }
    CBaseException(const CBaseException& other);
    CBaseException& operator=(const CBaseException& other);
    virtual ~CBaseException();

    virtual _bstr_t GetDescription() const;
    // The description and, where the details say why in words, that reason: the text of a
    // standard exception (a conversion's), the description of a COM error (else the system's
    // message for its code), the reason of a parse or validation error with its line. What a
    // frame's user is told of a refusal.
    _bstr_t GetReason() const;
    // Prepends location and throws a copy as a plain CBaseException; never returns.
    [[noreturn]] virtual void Rethrow(const _bstr_t& location);

    bool HasError() const { return m_hasError; }
    unsigned short GetErrorCode() const { return m_code; }
    _bstr_t GetLocation() const { return m_location; }
    _bstr_t GetDetails() const { return m_details; }
    _bstr_t GetTextKey() const;
    void PrependLocation(const _bstr_t& location);

    // 0x80040000 | code, with the description installed as the thread's error info.
    HRESULT ToComError(REFCLSID clsid, REFIID iid) const;

private:
    _bstr_t m_location;
    _bstr_t m_details;
    _bstr_t m_message;
    unsigned short m_code;
    bool m_hasError;
};
