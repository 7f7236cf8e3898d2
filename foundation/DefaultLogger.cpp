/*
 * Writes log entries to the file named in an XML configuration, or to the debugger output when no
 * file is open. Logging stays off until Configure succeeds; after that, further calls to Configure
 * return true without changing anything. Log and Write test the enabled flag, take the lock, test
 * the flag again and pass the finished text to WriteLine, which puts the time and thread header
 * before it. The lock guards the output file against concurrent writers and against the
 * destructor.
 */
#include "foundation/DefaultLogger.h"

#include "foundation/AutoLock.h"
#include "foundation/Conversions.h"
#include "platform/com/ComPtr.h"

#include <msxml2.h>
#include <share.h>
#include <cwchar>
#include <string>

namespace {

struct LevelName {
    const wchar_t* name;
    int level;
};

const LevelName kLevelNames[] = {
    {L"LOG_LEVEL_LIBRARY_TRACE", LOG_LEVEL_LIBRARY_TRACE},
    {L"LOG_LEVEL_TRACE", LOG_LEVEL_TRACE},
    {L"LOG_LEVEL_INFO", LOG_LEVEL_INFO},
    {L"LOG_LEVEL_WARNING", LOG_LEVEL_WARNING},
    {L"LOG_LEVEL_ERROR", LOG_LEVEL_ERROR},
};

// Exact, case-sensitive; anything unknown is the error level.
int LevelFromName(const wchar_t* text)
{
    for (const LevelName& entry : kLevelNames) {
        if (wcscmp(text, entry.name) == 0)
            return entry.level;
    }
    return LOG_LEVEL_ERROR;
}

// The text of the first node the query selects; false when it selects none.
bool SelectText(IXMLDOMDocument* document, const wchar_t* query, _bstr_t& text)
{
    CComPtr<IXMLDOMNode> node;
    // A query without a match returns S_FALSE, which FAILED would accept as success, so the result
    // is compared with S_OK.
    if (document->selectSingleNode(_bstr_t(query), node.put()) != S_OK || !node)
        return false;
    BSTR value = nullptr;
    if (FAILED(node->get_text(&value)))
        return false;
    // The false argument hands the BSTR over to the wrapper without a copy; freeing it here as
    // well would release it twice.
    text = _bstr_t(value, false);
    return true;
}

// Converts in two calls: the first measures the result, the second fills it. The length excludes
// the terminator, so the returned size does too. Zero length is handled first because
// WideCharToMultiByte treats it as an error. Characters that the ANSI code page lacks are replaced
// by a default character.
std::string ToAnsi(const wchar_t* text, size_t length)
{
    if (length == 0)
        return std::string();
    const int size = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &result[0], size, nullptr, nullptr);
    return result;
}

// An empty _bstr_t can convert to a null pointer, which wcscmp and the string appends must not
// receive. The result points into the argument and is valid only as long as that is.
const wchar_t* TextOf(const _bstr_t& text)
{
    const wchar_t* p = static_cast<const wchar_t*>(text);
    return p ? p : L"";
}

CDefaultLogger g_defaultLogger;

} // namespace

CDefaultLogger::CDefaultLogger() : m_output(nullptr), m_enabled(false), m_level(LOG_LEVEL_WARNING), m_lock(new CCriticalSection)
{
}

CDefaultLogger::~CDefaultLogger()
{
    // Late callers during unloading find logging off. The lock is never deleted: a caller that
    // passed the first check may still be waiting to enter it; the process gives it back.
    CAutoLock lock(m_lock);
    m_enabled = false;
    if (m_output)
        fclose(m_output);
    m_output = nullptr;
}

bool CDefaultLogger::Configure(const _bstr_t& configuration)
{
    CAutoLock lock(m_lock);
    // The first successful configuration stays in force; a failed one leaves logging off, so a
    // later call may try again.
    if (m_enabled)
        return true;
    bool ok = false;
    try {
        ok = ApplyConfiguration(configuration);
    } catch (...) {
        ok = false;
    }
    // Set last, so that the unlocked tests in Log and Write do not see logging on before the file
    // and the level are in place.
    m_enabled = ok;
    return ok;
}

bool CDefaultLogger::ApplyConfiguration(const _bstr_t& configuration)
{
    CComPtr<IXMLDOMDocument> document;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                document.put_void())) ||
        !document)
        return false;
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    // The configuration is a self-contained text: nothing outside it is fetched.
    document->put_resolveExternals(VARIANT_FALSE);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    BSTR text = configuration.length() ? static_cast<BSTR>(static_cast<wchar_t*>(configuration)) : nullptr;
    _bstr_t empty(L"");
    if (FAILED(document->loadXML(text ? text : static_cast<BSTR>(static_cast<wchar_t*>(empty)), &loaded)) ||
        loaded != VARIANT_TRUE)
        return false;

    bool ok = false;
    _bstr_t path;
    if (SelectText(document, L"//Configuration/@outFile", path)) {
        _bstr_t truncate;
        SelectText(document, L"//@truncate", truncate);
        // Only the exact text 1 empties the file; any other value, or no attribute, appends. The
        // file is opened without a sharing lock, so others can read it while logging goes on.
        const bool empty_file = wcscmp(TextOf(truncate), L"1") == 0;
        if (m_output)
            fclose(m_output);
        m_output = _wfsopen(TextOf(path), empty_file ? L"wt" : L"at", _SH_DENYNO);
        ok = m_output != nullptr;
    } else {
        // Naming no file is valid: the output stays as it was, and while it is null WriteLine uses
        // the debugger output.
        ok = true;
    }

    _bstr_t levelText;
    if (SelectText(document, L"//Configuration/@logLevel", levelText)) {
        // The level may be given as a name or as a number. A name is resolved here and stays when
        // the numeric conversion throws. A number matches no name and so starts as the error
        // level, which is replaced only if the number lies in the valid range.
        int level = LevelFromName(TextOf(levelText));
        try {
            const unsigned char value = CConversions::string_to_byte(TextOf(levelText), 10);
            if (value >= LOG_LEVEL_ERROR && value <= LOG_LEVEL_LIBRARY_TRACE)
                level = value;
        } catch (...) {
            // A name, an empty text or a number above 255: the name decides.
        }
        m_level = level;
    }
    return ok;
}

bool CDefaultLogger::Log(int level, const _bstr_t& context, const _bstr_t& location, const _bstr_t& text1,
                         const _bstr_t& text2) noexcept
{
    // Larger levels are more detailed, so an entry above the configured level is dropped. Testing
    // before the lock keeps suppressed entries cheap.
    if (!m_enabled || level > m_level)
        return false;
    try {
        CAutoLock lock(m_lock);
        // The destructor may have closed the file while this thread waited for the lock.
        if (!m_enabled)
            return false;
        wchar_t number[32];
        swprintf(number, 32, L"%d", level);
        std::wstring entry(L"Level: ");
        entry += number;
        if (context.length()) {
            entry += L", ";
            entry += TextOf(context);
        }
        entry += L"\n";
        entry += TextOf(location);
        entry += L"\n";
        entry += TextOf(text1);
        entry += L"\n";
        entry += TextOf(text2);
        entry += L"\n";
        return WriteLine(entry.c_str());
    } catch (...) {
        return false;
    }
}

bool CDefaultLogger::Write(const _bstr_t& text)
{
    if (!m_enabled)
        return false;
    try {
        CAutoLock lock(m_lock);
        if (!m_enabled)
            return false;
        std::wstring entry(TextOf(text));
        entry += L"\n";
        return WriteLine(entry.c_str());
    } catch (...) {
        return false;
    }
}

std::wstring CDefaultLogger::FormatHeader(const SYSTEMTIME& time, DWORD threadId)
{
    wchar_t header[96];
    swprintf(header, 96, L"[%04d-%02d-%02d %2d:%02d:%02d.%03d] [TID=%lu] ", time.wYear, time.wMonth, time.wDay,
             time.wHour, time.wMinute, time.wSecond, time.wMilliseconds, static_cast<unsigned long>(threadId));
    return header;
}

// Both callers hold the lock, which keeps the header and body of one entry together in the file.
bool CDefaultLogger::WriteLine(const wchar_t* entry)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::wstring header = FormatHeader(now, GetCurrentThreadId());

    if (m_output) {
        const std::string head = ToAnsi(header.c_str(), header.size());
        const std::string body = ToAnsi(entry, wcslen(entry));
        fputs(head.c_str(), m_output);
        fputs(body.c_str(), m_output);
        // Flushed after each entry, so that what was logged is not left in the stream buffer if
        // the process ends abruptly.
        return fflush(m_output) == 0 && !ferror(m_output);
    }
    std::wstring line(header);
    line += entry;
    OutputDebugStringW(line.c_str());
    return true;
}

CDefaultLogger* GetDefaultLogger()
{
    return &g_defaultLogger;
}
