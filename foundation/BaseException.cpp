#include "foundation/BaseException.h"

#include "foundation/ComErrorReport.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/IBaseExceptionAdapter.h"
#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupport.h"
#include "platform/com/ComPtr.h"

#include <oleauto.h>

#include <cwchar>
#include <stdexcept>
#include <string>

namespace {

_bstr_t WidenAnsi(const char* text)
{
    // _bstr_t converts a narrow text in the ANSI code page.
    return _bstr_t(text ? text : "");
}

// The value of the first line of details that begins with label, up to the line's end; empty
// when there is none.
std::wstring Field(const std::wstring& details, const wchar_t* label)
{
    const size_t at = details.find(label);
    if (at == std::wstring::npos)
        return std::wstring();
    const size_t from = at + wcslen(label);
    std::wstring value = details.substr(from, details.find(L'\n', from) - from);
    while (!value.empty() && (value.back() == L'\r' || value.back() == L' ' || value.back() == L'\t'))
        value.pop_back();
    return value;
}

// The system's text for an HRESULT written in decimal, as a COM error's report gives it; empty
// for another text.
std::wstring SystemMessage(const std::wstring& details)
{
    long hr = 0;
    try {
        hr = CConversions::string_to_long(details.c_str(), 10);
    } catch (const std::exception&) {
        return std::wstring();
    }
    const _bstr_t report = FormatComErrorReport(_com_error(static_cast<HRESULT>(hr)));
    return Field(static_cast<const wchar_t*>(report), L"\nError Message: ");
}

// The words of the details that say why, by the forms the error codes' details have.
std::wstring ReasonOfDetails(unsigned short code, const std::wstring& details)
{
    switch (code) {
    case ErrorCode::StdException:
        return details;
    case ErrorCode::ComWrapper: {
        // A caught COM error's report, or the failed call's HRESULT in decimal.
        if (details.compare(0, 7, L"Report:") != 0)
            return SystemMessage(details);
        const std::wstring description = Field(details, L"\nDescription: ");
        return description.empty() ? Field(details, L"\nError Message: ") : description;
    }
    case ErrorCode::InvalidXml: {
        const std::wstring reason = Field(details, L"\n Reason in File #: ");
        const std::wstring line = Field(details, L"\n Line #: ");
        if (reason.empty() || line.empty() || line == L"0")
            return reason;
        return L"line " + line + L": " + reason;
    }
    default:
        return std::wstring();
    }
}

} // namespace

CBaseException::CBaseException() : m_code(ErrorCode::NotSpecified), m_hasError(false) {}

CBaseException::CBaseException(const _bstr_t& location, unsigned short code, const _bstr_t& details)
    : m_location(location), m_details(details), m_code(code), m_hasError(true)
{
}

CBaseException::CBaseException(const _bstr_t& location, const _bstr_t& message, const _bstr_t& details)
    : m_location(location), m_details(details), m_message(message), m_code(ErrorCode::NotSpecified), m_hasError(true)
{
}

CBaseException::CBaseException(const _bstr_t& location, const _com_error& error)
    : m_location(location), m_details(FormatComErrorReport(error)), m_code(ErrorCode::ComWrapper), m_hasError(true)
{
}

CBaseException::CBaseException(const _bstr_t& location, const std::exception& error)
    : m_location(location), m_details(WidenAnsi(error.what())), m_code(ErrorCode::StdException), m_hasError(true)
{
}

CBaseException::CBaseException(const _bstr_t& location, const IBaseExceptionAdapter& adapter)
    : m_location(location + L"\n"), m_details(adapter.GetText()), m_code(adapter.GetErrorCode()), m_hasError(true)
{
}

CBaseException::CBaseException(const _bstr_t& location, const CBaseException& inner)
    : m_location(location + L"\n" + inner.m_location), m_details(inner.m_details), m_message(inner.m_message),
      m_code(inner.m_code), m_hasError(inner.m_hasError)
{
}

CBaseException::CBaseException(const CBaseException& other) = default;
CBaseException& CBaseException::operator=(const CBaseException& other) = default;
CBaseException::~CBaseException() = default;

_bstr_t CBaseException::GetTextKey() const
{
    return GetLanguageSupport()->GetErrorTextKey(m_code);
}

_bstr_t CBaseException::GetDescription() const
{
    if (m_code == ErrorCode::NotSpecified)
        return m_message.length() ? m_message : _bstr_t(L"");
    // A loaded language document may translate the built-in English text.
    const _bstr_t key = GetTextKey();
    CLanguageSupport* language = GetLanguageSupport();
    if (language->HasText(key))
        return language->GetText(key);
    return GetErrorTexts()->GetText(m_code);
}

_bstr_t CBaseException::GetReason() const
{
    const _bstr_t description = GetDescription();
    const wchar_t* details = m_details;
    const std::wstring reason = ReasonOfDetails(m_code, details ? std::wstring(details, m_details.length()) : L"");
    if (reason.empty())
        return description;
    return description + L": " + reason.c_str();
}

void CBaseException::PrependLocation(const _bstr_t& location)
{
    m_location = location + L"\n" + m_location;
}

void CBaseException::Rethrow(const _bstr_t& location)
{
    PrependLocation(location);
    // Derived exceptions deliberately leave as a plain copy.
    throw CBaseException(*this);
}

HRESULT CBaseException::ToComError(REFCLSID clsid, REFIID iid) const
{
    const HRESULT result = ErrorCodeResult(m_code);
    CComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.put())) || !create)
        return result;
    create->SetGUID(iid);
    LPOLESTR progId = nullptr;
    if (SUCCEEDED(ProgIDFromCLSID(clsid, &progId)) && progId) {
        create->SetSource(progId);
        CoTaskMemFree(progId);
    }
    try {
        const _bstr_t description = GetDescription();
        const wchar_t* text = static_cast<const wchar_t*>(description);
        create->SetDescription(const_cast<LPOLESTR>(text ? text : L""));
    } catch (...) {
        // The result still tells the code; the description is a courtesy.
    }
    CComPtr<IErrorInfo> info;
    if (SUCCEEDED(info.QueryFrom(create)) && info)
        SetErrorInfo(0, info);
    return result;
}
