#include "foundation/XMLLoaderImpl.h"

#include "foundation/AutoLock.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/Logger.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringUtilities.h"
#include "foundation/TextHead.h"
#include "platform/com/ThrowIfFailed.h"
#include "platform/com/UniqueBstr.h"
#include "platform/xmlschema/XdrSchemaCollection.h"
#include "platform/xmlschema/ValidationParseError.h"
#include "platform/xmlschema/XdrValidator.h"
#include "platform/xmlschema/XmlSourceLocator.h"

#include <comdef.h>
#include <cwchar>
#include <string>

namespace {

std::wstring ToWide(const _bstr_t& text)
{
    const wchar_t* p = text;
    return p ? std::wstring(p, text.length()) : std::wstring();
}

const wchar_t kSchemaNamespacePrefix[] = L"x-schema:";

CXMLLoaderImpl g_xmlLoader;

// MSXML's code for a reference to an undeclared namespace prefix.
const HRESULT UndeclaredPrefixError = static_cast<HRESULT>(0xC00CE01D);

// A parse-error field. Wine does not implement every field (filepos, url); a field the DOM does
// not implement reports nothing, as a field without a value would.
void CheckField(HRESULT hr)
{
    if (hr != E_NOTIMPL)
        ThrowIfFailed(hr);
}

// A BSTR field of the parse error as text; a null answer is the empty text.
template <class Getter>
std::wstring ReadText(Getter getter)
{
    _bstr_t text;
    CheckField(getter(text.GetAddress()));
    return ToWide(text);
}

// Equal texts; a null text equals only another null text.
bool SameUri(BSTR a, BSTR b)
{
    if (!a || !b)
        return a == b;
    const UINT length = SysStringLen(a);
    return length == SysStringLen(b) && wmemcmp(a, b, length) == 0;
}

} // namespace

CXMLLoader* GetXMLLoader()
{
    return &g_xmlLoader;
}

CXMLLoaderImpl::CXMLLoaderImpl() : m_lastError(L"")
{
}

CXMLLoaderImpl::~CXMLLoaderImpl()
{
    Reset();
}

bool CXMLLoaderImpl::IsValid(const _bstr_t& context, const _bstr_t& xml, bool validate)
{
    CAutoLock lock(&m_lock);
    CBaseException failure;
    const bool loaded = CatchAndStore(failure, _bstr_t(L""), [&] {
        CComPtr<IXMLDOMDocument2> document;
        LoadFromString(document, xml, validate, GetNullNamespaceManager());
    });
    if (loaded)
        return true;
    GetLogger()->Log(LOG_LEVEL_WARNING, L"", CODE_SITE(L"CXMLLoaderImpl::IsValid"), failure.GetDescription(),
                     _bstr_t(L"XML validation at -->") + context + L"<-- failed!\n" + failure.GetDetails());
    return false;
}

void CXMLLoaderImpl::Validate(const _bstr_t& context, const _bstr_t& xml, bool validate)
{
    CAutoLock lock(&m_lock);
    CBaseException failure;
    const bool loaded = CatchAndStore(failure, _bstr_t(L""), [&] {
        CComPtr<IXMLDOMDocument2> document;
        LoadFromString(document, xml, validate, GetNullNamespaceManager());
    });
    if (!loaded)
        throw CBaseException(CODE_SITE(L"CXMLLoaderImpl::Validate"), ErrorCode::InvalidXml,
                             _bstr_t(L"XML validation at -->") + context + L"<-- failed!\n" + failure.GetDetails());
}

CComPtr<IXMLDOMDocument2> CXMLLoaderImpl::LoadFromFile(CComPtr<IXMLDOMDocument2>& document, const _bstr_t& path,
                                                       bool validate, INamespaceManager* manager)
{
    CAutoLock lock(&m_lock);
    if (!manager)
        throw CBaseException(CODE_SITE(L"CXMLLoaderImpl::LoadFromFile"), ErrorCode::InvalidArgument, L"");
    CComPtr<IXMLDOMDocument2> loaded;
    CreateDOMDocument(loaded, validate);
    VARIANT source;
    source.vt = VT_BSTR;
    _bstr_t sourcePath = path.length() ? path : _bstr_t(L"");
    source.bstrVal = sourcePath;
    VARIANT_BOOL parsed = VARIANT_FALSE;
    const HRESULT hr = loaded->load(source, &parsed);
    CXmlSourceLocator locator = CXmlSourceLocator::FromFile(ToWide(path));
    FinishLoad(loaded, SUCCEEDED(hr) && parsed == VARIANT_TRUE, validate, locator, manager,
               CODE_SITE(L"CXMLLoaderImpl::LoadFromFile"));
    document = loaded;
    return loaded;
}

CComPtr<IXMLDOMDocument2> CXMLLoaderImpl::LoadFromString(CComPtr<IXMLDOMDocument2>& document, const _bstr_t& xml,
                                                         bool validate, INamespaceManager* manager)
{
    // Every DTM of the process loads through this one loader, and one load at a time: loads side
    // by side on many DTMs' threads meet on the locks of the parser and the heap, whose waits under
    // Wine spin (a hundred times the CPU of a transaction with 20 DTMs online).
    CAutoLock lock(&m_lock);
    if (!manager)
        throw CBaseException(CODE_SITE(L"CXMLLoaderImpl::LoadFromString"), ErrorCode::InvalidArgument, L"");
    CComPtr<IXMLDOMDocument2> loaded;
    CreateDOMDocument(loaded, validate);
    _bstr_t text = xml.length() ? xml : _bstr_t(L"");
    VARIANT_BOOL parsed = VARIANT_FALSE;
    const HRESULT hr = loaded->loadXML(text, &parsed);
    CXmlSourceLocator locator = CXmlSourceLocator::FromText(ToWide(text));
    FinishLoad(loaded, SUCCEEDED(hr) && parsed == VARIANT_TRUE, validate, locator, manager,
               CODE_SITE(L"CXMLLoaderImpl::LoadFromString"));
    document = loaded;
    return loaded;
}

void CXMLLoaderImpl::FinishLoad(CComPtr<IXMLDOMDocument2>& loaded, bool parsed, bool validate,
                                CXmlSourceLocator& source, INamespaceManager* manager, const CodeSite& location)
{
    if (!parsed)
        RefuseUnparsed(loaded, source, location);
    RefuseUndeclaredPrefixes(loaded, source, location);
    // MSXML's own validation is not used (see CreateDOMDocument): our schema cache checks the
    // document here, and adds the schemas' default attributes as MSXML's would.
    CComPtr<IXdrSchemaSet> schemas;
    if (validate && m_schemaCache && SUCCEEDED(schemas.QueryFrom(m_schemaCache))) {
        CComPtr<IXMLDOMParseError> error;
        const HRESULT hr = CXdrValidator(schemas).Validate(loaded, source, error.put());
        ThrowIfFailed(hr);
        if (hr == S_FALSE) {
            FormatParseError(error);
            throw CBaseException(location, ErrorCode::InvalidXml, m_lastError);
        }
    }
    manager->ApplyTo(loaded);
}

// A name whose prefix no declaration in scope binds is a namespace error, which a conforming
// parser refuses. Wine's parser loads such an element or attribute without its prefix, sometimes
// with an empty declaration of that prefix (xmlns:p=""), often with no trace at all. So the source
// text's names are checked against the declarations in scope, and a document whose text the check
// cannot follow, or that has elements its text does not show (an entity's replacement), is refused
// as well: what is not checked is not let through. The load is refused with the parse error MSXML
// raises for the prefix.
void CXMLLoaderImpl::RefuseUndeclaredPrefixes(IXMLDOMDocument2* document, CXmlSourceLocator& source,
                                              const CodeSite& location)
{
    std::wstring prefix;
    XmlSourcePosition position;
    PrefixScan scan = source.FindUndeclaredPrefix(prefix, position);
    if (scan == PrefixScan::AllDeclared) {
        CComPtr<IXMLDOMNodeList> elements;
        ThrowIfFailed(document->getElementsByTagName(_bstr_t(L"*"), elements.put()));
        LONG count = 0;
        if (!elements)
            _com_issue_error(E_POINTER);
        ThrowIfFailed(elements->get_length(&count));
        if (static_cast<size_t>(count) == source.StartTagCount())
            return;
        scan = PrefixScan::CannotFollow;
    }
    if (scan == PrefixScan::Undeclared)
        RaiseParseError(UndeclaredPrefixError, L"Reference to undeclared namespace prefix: '" + prefix + L"'.",
                        position, source, location);
    RaiseParseError(E_FAIL, L"The namespace prefixes of the document could not be checked.", position, source,
                    location);
}

// Wine's parser refuses a text that is not well-formed with the reason "error" and no line. The
// text then names the first fault it shows, so that the refusal says why and where.
void CXMLLoaderImpl::RefuseUnparsed(IXMLDOMDocument2* document, CXmlSourceLocator& source, const CodeSite& location)
{
    CComPtr<IXMLDOMParseError> error;
    ThrowIfFailed(document->get_parseError(error.put()));
    LONG code = E_FAIL;
    LONG line = 0;
    if (error) {
        CheckField(error->get_errorCode(&code));
        CheckField(error->get_line(&line));
    }
    std::wstring reason;
    XmlSourcePosition position;
    if (line <= 0 && source.FindMalformation(reason, position))
        RaiseParseError(code, reason, position, source, location);
    FormatParseError(document);
    throw CBaseException(location, ErrorCode::InvalidXml, m_lastError);
}

void CXMLLoaderImpl::RaiseParseError(HRESULT code, const std::wstring& reason, const XmlSourcePosition& position,
                                     CXmlSourceLocator& source, const CodeSite& location)
{
    ValidationErrorInfo info;
    info.code = code;
    info.url = source.GetPath();
    info.reason = reason;
    info.sourceText = position.lineText;
    info.line = position.line;
    info.linePos = position.linePos;
    info.filePos = position.filePos;
    CComPtr<IXMLDOMParseError> error;
    ThrowIfFailed(CValidationParseError::Create(info, error.put()));
    FormatParseError(error);
    throw CBaseException(location, ErrorCode::InvalidXml, m_lastError);
}

_bstr_t CXMLLoaderImpl::GetLastError()
{
    CAutoLock lock(&m_lock);
    return _bstr_t(static_cast<const wchar_t*>(m_lastError));
}

void CXMLLoaderImpl::Reset()
{
    // Under the lock, like every use of the cache and the last error: a worker may be loading.
    CAutoLock lock(&m_lock);
    m_lastError = L"";
    m_schemaCache.Release();
}

CComPtr<IXMLDOMSchemaCollection> CXMLLoaderImpl::GetSchemaCache()
{
    CAutoLock lock(&m_lock);
    return m_schemaCache;
}

void CXMLLoaderImpl::SetSchemaCache(IXMLDOMSchemaCollection* cache)
{
    // CComPtr takes the new reference before it releases the old one.
    CAutoLock lock(&m_lock);
    m_schemaCache = cache;
}

void CXMLLoaderImpl::CreateDOMDocument(CComPtr<IXMLDOMDocument2>& document, bool validate)
{
    document.Release();
    if (FAILED(document.CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_ALL)) || !document)
        throw CBaseException(CODE_SITE(L"CXMLLoaderImpl::CreateDOMDocument"), ErrorCode::ComObjectCreation,
                             L"CLSID_DOMDocument30");
    ThrowIfFailed(document->put_async(VARIANT_FALSE));
    if (!validate) {
        ThrowIfFailed(document->put_validateOnParse(VARIANT_FALSE));
        ThrowIfFailed(document->put_resolveExternals(VARIANT_FALSE));
        return;
    }
    if (!m_schemaCache)
        GetLogger()->Log(LOG_LEVEL_WARNING, L"", CODE_SITE(L"CXMLLoaderImpl::CreateDOMDocument"),
                         L"XML validation not possible. Schema cache is not available yet!", L"");
    ThrowIfFailed(document->put_resolveExternals(VARIANT_TRUE));
    CComPtr<IXdrSchemaSet> ours;
    if (m_schemaCache && FAILED(ours.QueryFrom(m_schemaCache))) {
        // A cache of MSXML's own, set from outside: MSXML validates against it.
        VARIANT schemas;
        schemas.vt = VT_DISPATCH;
        schemas.pdispVal = m_schemaCache;
        ThrowIfFailed(document->putref_schemas(schemas));
        return;
    }
    // Our cache validates after the load (FinishLoad); MSXML must only parse. Without a cache
    // the document is only parsed as well.
    ThrowIfFailed(document->put_validateOnParse(VARIANT_FALSE));
}

void CXMLLoaderImpl::FormatParseError(IXMLDOMDocument2* document)
{
    CAutoLock lock(&m_lock);
    m_lastError = L"";
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMParseError> error;
    ThrowIfFailed(document->get_parseError(error.put()));
    if (error)
        FormatParseError(error);
}

void CXMLLoaderImpl::FormatParseError(IXMLDOMParseError* error)
{
    CAutoLock lock(&m_lock);
    m_lastError = L"";
    LONG code = 0;
    LONG line = 0;
    LONG linePos = 0;
    LONG filePos = 0;
    CheckField(error->get_errorCode(&code));
    CheckField(error->get_line(&line));
    CheckField(error->get_linepos(&linePos));
    CheckField(error->get_filepos(&filePos));
    const std::wstring reason = ReadText([error](BSTR* t) { return error->get_reason(t); });
    const std::wstring sourceText = ReadText([error](BSTR* t) { return error->get_srcText(t); });
    const std::wstring url = ReadText([error](BSTR* t) { return error->get_url(t); });

    wchar_t number[16];
    std::wstring text = L"Error #: ";
    swprintf(number, 16, L"%lx", static_cast<unsigned long>(code));
    text += number;
    swprintf(number, 16, L"%ld", static_cast<long>(line));
    text += std::wstring(L"\n Line #: ") + number;
    swprintf(number, 16, L"%ld", static_cast<long>(linePos));
    text += std::wstring(L"\n LinePos #: ") + number;
    swprintf(number, 16, L"%ld", static_cast<long>(filePos));
    text += std::wstring(L"\n Position in File #: ") + number;
    if (!reason.empty())
        text += L"\n Reason in File #: " + reason;
    // The source text is a line of the document, which may be the whole of a large one.
    if (!sourceText.empty())
        text += L"\n Source Text #: " + std::wstring(TextHead(sourceText.c_str()));
    if (!url.empty())
        text += L"\n Document URL #: " + url;
    m_lastError = text.c_str();
}

void CXMLLoaderImpl::FindSchemaFiles(const _bstr_t& folder, std::vector<_bstr_t>& paths)
{
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(CombinePath(folder, L"*"), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        // Also passes over "." and "..", and over hidden folders with all they hold.
        if (entry.cFileName[0] == L'.')
            continue;
        const _bstr_t path = CombinePath(folder, entry.cFileName);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FindSchemaFiles(path, paths);
        else if (CStringUtilities::EndsWith(CStringUtilities::ToLower(entry.cFileName), L".xml"))
            paths.push_back(path);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

bool CXMLLoaderImpl::LoadSchemas(const _bstr_t& folder)
{
    CAutoLock lock(&m_lock);
    m_lastError = L"";
    bool added = false;
    std::vector<_bstr_t> paths;
    FindSchemaFiles(folder, paths);
    if (!m_schemaCache)
        CreateXdrSchemaCollection(m_schemaCache.put());
    if (!m_schemaCache)
        return false;
    for (const _bstr_t& path : paths)
        if (AddSchema(path))
            added = true;
    return added;
}

bool CXMLLoaderImpl::AddSchema(const _bstr_t& path)
{
    const std::wstring fullPath = ToWide(path);
    const size_t slash = fullPath.rfind(L'\\');
    const std::wstring fileName = slash == std::wstring::npos ? fullPath : fullPath.substr(slash + 1);
    const _bstr_t ns = (kSchemaNamespacePrefix + fileName).c_str();

    LONG count = 0;
    ThrowIfFailed(m_schemaCache->get_length(&count));
    for (LONG i = 0; i < count; ++i) {
        CUniqueBstr held;
        ThrowIfFailed(m_schemaCache->get_namespaceURI(i, held.Put()));
        const bool same = SameUri(held.Get(), ns);
        // The first file of a name wins; later ones are passed over without a word.
        if (same)
            return false;
    }

    CBaseException failure;
    const bool added = CatchAndStore(failure, CODE_SITE(L"CXMLLoaderImpl::AddSchema"), [&] {
        VARIANT file;
        file.vt = VT_BSTR;
        file.bstrVal = path;
        const HRESULT hr = m_schemaCache->add(ns, file);
        if (FAILED(hr))
            _com_issue_errorex(hr, m_schemaCache, IID_IXMLDOMSchemaCollection);
    });
    if (!added) {
        GetLogger()->Log(LOG_LEVEL_ERROR, L"", failure.GetLocation(), failure.GetDescription(), failure.GetDetails());
        GetLogger()->Write(path);
    }
    return added;
}

void CXMLLoaderImpl::CheckNamespace(IXMLDOMDocument2* document, const _bstr_t& uri)
{
    if (!document)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMSchemaCollection> namespaces;
    ThrowIfFailed(document->get_namespaces(namespaces.put()));
    if (namespaces) {
        LONG count = 0;
        ThrowIfFailed(namespaces->get_length(&count));
        for (LONG i = 0; i < count; ++i) {
            CUniqueBstr held;
            ThrowIfFailed(namespaces->get_namespaceURI(i, held.Put()));
            const bool same = SameUri(held.Get(), const_cast<BSTR>(static_cast<const wchar_t*>(uri)));
            if (same)
                return;
        }
    }
    throw CBaseException(CODE_SITE(L"CXMLLoaderImpl::CheckNamespace"), ErrorCode::InvalidXml, uri);
}
