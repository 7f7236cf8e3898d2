/*
 * Keeps the texts of the current language in a map, filled from an XML language document.
 * SetLanguage and SetLanguageFromString load the document, let ReadTexts copy the matching entries
 * into the map, and record the file and language only after that has succeeded. ReadTexts calls
 * Clear and SetText while its caller holds the lock, so the lock has to allow re-entry by the same
 * thread.
 */
#include "foundation/LanguageSupportImpl.h"

#include "foundation/AutoLock.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/FoundationServices.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLLoaderImpl.h"
#include "foundation/XMLUtilities.h"
#include "foundation/SourceLocation.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ThrowIfFailed.h"

#include <cwchar>

namespace {

// A null pointer, which an empty _bstr_t may give, must not reach the std::wstring constructor.
// Passing the length keeps embedded null characters.
std::wstring ToWString(const _bstr_t& text)
{
    const wchar_t* chars = text;
    return chars ? std::wstring(chars, text.length()) : std::wstring();
}

_bstr_t ToBstr(const std::wstring& text)
{
    // The wrapper takes over the new BSTR, so it is neither copied nor freed here.
    return _bstr_t(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())), false);
}

_bstr_t NodeText(IXMLDOMNode* node)
{
    BSTR text = nullptr;
    ThrowIfFailed(node->get_text(&text));
    return _bstr_t(text, false);
}

CLanguageSupportImpl g_languageSupport;

} // namespace

CLanguageSupportImpl::CLanguageSupportImpl() : m_missingPrefix(L"##")
{
}

CLanguageSupportImpl::~CLanguageSupportImpl() = default;

bool CLanguageSupportImpl::HasText(const _bstr_t& key)
{
    CAutoLock lock(&m_lock);
    return m_texts.find(ToWString(key)) != m_texts.end();
}

_bstr_t CLanguageSupportImpl::GetText(const _bstr_t& key)
{
    CAutoLock lock(&m_lock);
    const std::wstring wanted = ToWString(key);
    const auto found = m_texts.find(wanted);
    // With the default prefix, a missing key ABC comes back as ##ABC. The lookup uses find, so
    // asking for a missing key does not add it to the map.
    return ToBstr(found != m_texts.end() ? found->second : m_missingPrefix + wanted);
}

_bstr_t CLanguageSupportImpl::GetErrorTextKey(unsigned short code)
{
    wchar_t key[32];
    // Code 548 gives ERROR_TEXT_548. The longest result, for 65535, has 16 characters and fits the
    // buffer. No member is touched, so no lock is taken.
    swprintf(key, 32, L"ERROR_TEXT_%u", static_cast<unsigned>(code));
    return key;
}

_bstr_t CLanguageSupportImpl::GetLanguage()
{
    CAutoLock lock(&m_lock);
    return ToBstr(m_language);
}

void CLanguageSupportImpl::Clear()
{
    CAutoLock lock(&m_lock);
    m_texts.clear();
    // With the file and language forgotten, the next SetLanguage loads again even if it names the
    // same ones. The missing prefix is kept.
    m_file.clear();
    m_language.clear();
}

void CLanguageSupportImpl::SetMissingPrefix(const _bstr_t& prefix)
{
    CAutoLock lock(&m_lock);
    m_missingPrefix = ToWString(prefix);
}

void CLanguageSupportImpl::SetText(const _bstr_t& key, const _bstr_t& text)
{
    CAutoLock lock(&m_lock);
    m_texts[ToWString(key)] = ToWString(text);
}

void CLanguageSupportImpl::SetLanguage(const _bstr_t& file, const _bstr_t& language, bool append)
{
    CAutoLock lock(&m_lock);
    CatchAndRethrow(CODE_SITE(L"CLanguageSupportImpl::SetLanguageFromFile"), [&] {
        // The same file and language as last time are not loaded again, whatever append says; a
        // file changed on disk is therefore not noticed until Clear or another load resets the
        // names.
        if (ToWString(file) == m_file && ToWString(language) == m_language)
            return;
        // A loader of its own: language files are not checked against the frame's schemas.
        CXMLLoaderImpl loader;
        CComPtr<IXMLDOMDocument2> document;
        try {
            loader.LoadFromFile(document, file, true, GetNullNamespaceManager());
        } catch (...) {
            // Whatever kept the file from loading, it is a missing resource to the caller.
            document.Release();
        }
        // Covers both ways to fail, an exception and a load that leaves no document. The loader's
        // last error becomes the text of the exception.
        if (!document)
            throw CBaseException(CODE_SITE(L"CLanguageSupportImpl::SetLanguage"), ErrorCode::MissingResource,
                                 loader.GetLastError());
        ReadTexts(document, language, append);
        m_file = ToWString(file);
        m_language = ToWString(language);
    });
}

void CLanguageSupportImpl::SetLanguageFromString(const _bstr_t& text, const _bstr_t& language, bool append)
{
    CAutoLock lock(&m_lock);
    CatchAndRethrow(CODE_SITE(L"CLanguageSupportImpl::SetLanguageFromString"), [&] {
        // A text that does not load leaves no document, and the first query on it fails.
        CXMLLoaderImpl loader;
        CComPtr<IXMLDOMDocument2> document;
        try {
            loader.LoadFromString(document, text, false, GetNullNamespaceManager());
        } catch (const CBaseException&) {
            document.Release();
        }
        ReadTexts(document, language, append);
        // These texts come from no file, so a later SetLanguage with the previous file name must
        // not take them for that file's content.
        m_file.clear();
        m_language = ToWString(language);
    });
}

// Works in two steps: the language element with the wanted lcid gives a code, and the locale
// elements with that code give the texts. For example, lcid 1031 with code de selects each locale
// whose code is de; its text is stored under the key attribute of its parent element.
void CLanguageSupportImpl::ReadTexts(IXMLDOMDocument2* document, const _bstr_t& language, bool append)
{
    // The document is not tested before it is queried: a text that did not load fails here.
    const CComPtr<IXMLDOMNode> code =
        SelectSingle(document, _bstr_t(L"//languages/language[@lcid='") + language + L"']/@code");
    if (!code)
        throw CBaseException(CODE_SITE(L"CLanguageSupportImpl::ReadTexts"), ErrorCode::LanguageNotSupported, language);
    // Cleared only once the language is known to exist, so asking for an unsupported one leaves
    // the present texts alone. Clear also empties the recorded file and language, which the
    // callers set afterwards.
    if (!append)
        Clear();

    CComPtr<IXMLDOMNodeList> locales;
    ThrowIfFailed(document->selectNodes(_bstr_t(L"//locale[@code='") + NodeText(code) + L"']", locales.put()));
    if (!locales)
        return;
    long count = 0;
    ThrowIfFailed(locales->get_length(&count));
    for (long i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> locale;
        ThrowIfFailed(locales->get_item(i, locale.put()));
        if (!locale)
            continue;
        // An entry without a key, such as a locale outside any text entry, is skipped.
        const CComPtr<IXMLDOMNode> key = SelectSingle(locale, L"../@key");
        // If a key occurs more than once, the last entry in the list wins; with append, a loaded
        // text also replaces one already held under its key.
        if (key)
            SetText(NodeText(key), NodeText(locale));
    }
}

CLanguageSupportImpl* GetLanguageSupportInstance()
{
    return &g_languageSupport;
}

CLanguageSupport* GetLanguageSupport()
{
    return GetLanguageSupportInstance();
}

_bstr_t GetLanguageText(const _bstr_t& key)
{
    return GetLanguageSupport()->GetText(key);
}
