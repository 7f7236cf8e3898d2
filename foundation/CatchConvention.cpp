#include "foundation/CatchConvention.h"

#include "foundation/ComErrorReport.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/IBaseExceptionAdapter.h"
#include "foundation/Logger.h"
#include "platform/com/CaughtFailureReport.h"

#include <cwchar>

namespace {

_bstr_t Widen(const char* text)
{
    return _bstr_t(text ? text : "");
}

class CLogHandler : public CCaughtExceptionHandler {
public:
    CLogHandler(const _bstr_t& context, const _bstr_t& loc) : m_context(context), m_loc(loc) {}

    void OnBaseException(CBaseException& e) override { Log(e.GetLocation(), e.GetDescription(), e.GetDetails()); }
    void OnComError(const _com_error& e) override { Log(m_loc, L"COM exception", FormatComErrorReport(e)); }
    void OnText(const _bstr_t& text) override { Log(m_loc, text, L""); }
    void OnStdException(const std::exception& e) override { Log(m_loc, L"C++ Exception", Widen(e.what())); }
    void OnAdapter(const IBaseExceptionAdapter& a) override
    {
        wchar_t code[16];
        swprintf(code, 16, L"%u", static_cast<unsigned>(a.GetErrorCode()));
        Log(a.GetLocation(), _bstr_t(L"IBaseExceptionAdapter Exception, ErrorCode=") + code, a.GetText());
    }
    void OnOther() override { Log(m_loc, L"Unhandled Exception", L""); }

private:
    void Log(const _bstr_t& where, const _bstr_t& text1, const _bstr_t& text2)
    {
        GetLogger()->Log(LOG_LEVEL_ERROR, m_context, where, text1, text2);
    }

    const _bstr_t& m_context;
    const _bstr_t& m_loc;
};

class CTranslateHandler : public CCaughtExceptionHandler {
public:
    explicit CTranslateHandler(const _bstr_t& loc) : m_loc(loc) {}

    void OnBaseException(CBaseException& e) override { m_result = CBaseException(m_loc, e); }
    void OnComError(const _com_error& e) override { m_result = CBaseException(m_loc, e); }
    void OnText(const _bstr_t& text) override { m_result = CBaseException(m_loc, text, _bstr_t(L"")); }
    void OnStdException(const std::exception& e) override { m_result = CBaseException(m_loc, e); }
    void OnAdapter(const IBaseExceptionAdapter& a) override { m_result = CBaseException(m_loc, a); }
    void OnOther() override { m_result = CBaseException(m_loc, ErrorCode::UnknownError, _bstr_t(L"")); }

    const CBaseException& Result() const { return m_result; }

protected:
    const _bstr_t& m_loc;
    CBaseException m_result;
};

class CRethrowHandler : public CTranslateHandler {
public:
    using CTranslateHandler::CTranslateHandler;
    // The exception's own Rethrow, so that a derived class may add to it.
    void OnBaseException(CBaseException& e) override { e.Rethrow(m_loc); }
};

// The site's location text, or none when naming it fails (out of memory): the failure in hand is
// still logged or kept, only without its location.
_bstr_t FormatSite(const CodeSite& site) noexcept
{
    try {
        return FormatCodeSite(site);
    } catch (...) {
        return _bstr_t();
    }
}

// The platform layers' boundaries log what they stop as the catch convention does.
void LogPlatformFailure(const CodeSite& site) noexcept
{
    LogCaughtException(_bstr_t(), site);
}

// Every module that logs links this file; its report is in place before any window or COM object
// of the module exists.
const bool g_platformReportInstalled = (InstallCaughtFailureReport(&LogPlatformFailure), true);

} // namespace

void DispatchCaughtException(CCaughtExceptionHandler& handler)
{
    try {
        throw;
    } catch (CBaseException& e) {
        handler.OnBaseException(e);
    } catch (_com_error& e) {
        handler.OnComError(e);
    } catch (_bstr_t& text) {
        handler.OnText(text);
    } catch (std::exception& e) {
        handler.OnStdException(e);
    } catch (IBaseExceptionAdapter& a) {
        handler.OnAdapter(a);
    } catch (...) {
        handler.OnOther();
    }
}

void LogCaughtException(const _bstr_t& context, const _bstr_t& loc) noexcept
{
    try {
        CLogHandler handler(context, loc);
        DispatchCaughtException(handler);
    } catch (...) {
        // Logging must never turn a handled failure into an escaping one.
    }
}

void LogCaughtException(const _bstr_t& context, const CodeSite& site) noexcept
{
    LogCaughtException(context, FormatSite(site));
}

CBaseException TranslateCaughtException(const _bstr_t& loc)
{
    CTranslateHandler handler(loc);
    DispatchCaughtException(handler);
    return handler.Result();
}

void RethrowCaughtException(const _bstr_t& loc)
{
    CRethrowHandler handler(loc);
    DispatchCaughtException(handler);
    throw CBaseException(handler.Result());
}

void RethrowCaughtException(const CodeSite& site)
{
    RethrowCaughtException(FormatSite(site));
}

void StoreCaughtException(CBaseException& holder, const _bstr_t& loc) noexcept
{
    try {
        holder = TranslateCaughtException(loc);
    } catch (...) {
        // Building the texts failed (out of memory): keep at least a failure without texts.
        holder = CBaseException(_bstr_t(), ErrorCode::UnknownError, _bstr_t());
    }
}

void StoreCaughtException(CBaseException& holder, const CodeSite& site) noexcept
{
    StoreCaughtException(holder, FormatSite(site));
}

void LogException(const _bstr_t& context, const CBaseException& e) noexcept
{
    try {
        GetLogger()->Log(LOG_LEVEL_ERROR, context, e.GetLocation(), e.GetDescription(), e.GetDetails());
    } catch (...) {
    }
}
