/*
 * Keeps parsed XDR schemas by namespace behind MSXML's schema collection interface. add gets the
 * schema from a process-wide list of files already read or parses it by way of SchemaRoot and
 * CXdrSchema::Read, and Store then puts it in the collection; get goes the other way and builds a
 * new DOM from the schema's text. The list and each collection have a lock of their own, the two
 * are never held together, and neither is held while a schema is loaded or parsed. Schemas are
 * handed around as shared pointers, so one that is replaced or removed lives on for those still
 * using it.
 */
#include "platform/xmlschema/XdrSchemaCollection.h"

#include "platform/com/HResultFromException.h"
#include "platform/com/UniqueBstr.h"
#include "platform/xmlschema/DomAccess.h"

#include <comdef.h>
#include <oleauto.h>

#include <vector>

namespace {

// A slim lock needs no clean-up and never throws; no holder takes it twice.
class CSectionLock {
public:
    // Exclusive for readers as well. An SRW lock is not recursive: a method that holds one must
    // not call another that takes the same one, or the thread waits for itself.
    explicit CSectionLock(SRWLOCK* lock) : m_lock(lock) { AcquireSRWLockExclusive(lock); }
    ~CSectionLock() { ReleaseSRWLockExclusive(m_lock); }
    CSectionLock(const CSectionLock&) = delete;
    CSectionLock& operator=(const CSectionLock&) = delete;

private:
    SRWLOCK* m_lock;
};

// Answers hr with a description as the thread's error info.
HRESULT Fail(HRESULT hr, const std::wstring& description)
{
    // The description is an extra: if the error object cannot be made, hr is answered all the
    // same.
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetGUID(IID_IXMLDOMSchemaCollection);
        create->SetSource(const_cast<LPOLESTR>(L"XdrSchemaCollection"));
        create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            // SetErrorInfo takes its own reference, so ours is released right after.
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return hr;
}

HRESULT NewDocument(CComPtr<IXMLDOMDocument2>& document)
{
    HRESULT hr = document.CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER);
    if (FAILED(hr))
        return hr;
    // With async off, load returns only when the document is parsed, and the callers can ask for
    // the root element at once. The other two settings limit parsing to well-formedness and keep
    // it from fetching external files.
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    return S_OK;
}

// Schemas read from files, for the process's life. A frame that creates its DTMs one after
// another has the loader's cache dropped with each last DTM and filled again from the same files;
// reading them is the larger part of a DTM's set-up. A file that changed is read again.
struct ReadSchema {
    std::wstring path;
    // Part of the key, because unprefixed names are resolved to it: the same file added for two
    // namespaces gives two different schemas.
    std::wstring ns;
    WIN32_FILE_ATTRIBUTE_DATA stamp;
    std::shared_ptr<const CXdrSchema> schema;
};

struct ReadSchemas {
    SRWLOCK lock = SRWLOCK_INIT;
    std::vector<ReadSchema> entries;
};

// Made on the first call; C++ makes that initialisation thread-safe. From then on the lock guards
// the entries.
ReadSchemas& Remembered()
{
    // Never destroyed: a collection released late in the process may still look here.
    static ReadSchemas* schemas = new ReadSchemas();
    return *schemas;
}

// Taken before the file is read: a file written meanwhile no longer matches, and is read again.
bool FileStamp(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& stamp)
{
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &stamp) != 0;
}

// The entry for (path, ns), or null; the caller holds the lock.
ReadSchema* FindEntry(ReadSchemas& read, const std::wstring& path, const std::wstring& ns)
{
    // Paths are compared without regard to case, namespaces exactly. The answer points into the
    // vector, where a later push_back may move the entries, so it must not be used once the lock
    // is released.
    for (ReadSchema& entry : read.entries) {
        if (entry.ns == ns && _wcsicmp(entry.path.c_str(), path.c_str()) == 0)
            return &entry;
    }
    return nullptr;
}

std::shared_ptr<const CXdrSchema> FindRead(const std::wstring& path, const std::wstring& ns,
                                           const WIN32_FILE_ATTRIBUTE_DATA& stamp)
{
    ReadSchemas& read = Remembered();
    CSectionLock lock(&read.lock);
    const ReadSchema* entry = FindEntry(read, path, ns);
    // Time and size must both match. An outdated entry is left in place until RememberRead
    // overwrites it.
    if (!entry || CompareFileTime(&entry->stamp.ftLastWriteTime, &stamp.ftLastWriteTime) != 0 ||
        entry->stamp.nFileSizeHigh != stamp.nFileSizeHigh || entry->stamp.nFileSizeLow != stamp.nFileSizeLow)
        return nullptr;
    return entry->schema;
}

void RememberRead(const std::wstring& path, const std::wstring& ns, const WIN32_FILE_ATTRIBUTE_DATA& stamp,
                  const std::shared_ptr<const CXdrSchema>& schema)
{
    ReadSchemas& read = Remembered();
    CSectionLock lock(&read.lock);
    // Looked up again, since the lock was free during parsing: two threads may both have missed
    // and read the same file. The later one replaces the entry, so a pair of path and namespace
    // stays single.
    if (ReadSchema* entry = FindEntry(read, path, ns)) {
        entry->stamp = stamp;
        entry->schema = schema;
        return;
    }
    read.entries.push_back(ReadSchema{path, ns, stamp, schema});
}

// The Schema element that var names: a file path, a schema document or a schema element.
HRESULT SchemaRoot(const VARIANT& var, CComPtr<IXMLDOMNode>& root, std::wstring& source)
{
    if (var.vt == VT_BSTR) {
        source = domaccess::ToString(var.bstrVal);
        CComPtr<IXMLDOMDocument2> document;
        HRESULT hr = NewDocument(document);
        if (FAILED(hr))
            return Fail(hr, L"No XML document can be created for the schema " + source + L".");
        // Borrows the caller's string, so it must not be cleared here.
        VARIANT path;
        path.vt = VT_BSTR;
        path.bstrVal = var.bstrVal;
        VARIANT_BOOL loaded = VARIANT_FALSE;
        // Both answers are tested: for a file it cannot parse, load returns S_FALSE, which FAILED
        // does not catch.
        if (FAILED(document->load(path, &loaded)) || loaded != VARIANT_TRUE)
            return Fail(E_FAIL, L"The schema " + source + L" cannot be read or is no well-formed XML.");
        CComPtr<IXMLDOMElement> element;
        document->get_documentElement(element.put());
        root = element;
        return S_OK;
    }
    // punkVal serves both kinds, as IDispatch derives from IUnknown and they share the union's
    // storage.
    if ((var.vt == VT_DISPATCH || var.vt == VT_UNKNOWN) && var.punkVal) {
        CComPtr<IXMLDOMNode> node;
        if (FAILED(node.QueryFrom(var.punkVal)))
            return Fail(E_INVALIDARG, L"The schema is no XML node.");
        CComPtr<IXMLDOMDocument> document;
        // A document is a node too, so it is asked for first and stands for its root element.
        // Other nodes are taken as they are; CXdrSchema::Read refuses one that is no Schema
        // element, and answers a reason for the null root of an empty document.
        if (SUCCEEDED(document.QueryFrom(node))) {
            CComPtr<IXMLDOMElement> element;
            document->get_documentElement(element.put());
            root = element;
        } else {
            root = node;
        }
        source = L"node";
        return S_OK;
    }
    return Fail(E_INVALIDARG, L"A schema is given as a file path or as an XML node.");
}

} // namespace

CXdrSchemaCollection::CXdrSchemaCollection() = default;

CXdrSchemaCollection::~CXdrSchemaCollection() = default;

// No type information and no names to dispatch on: the collection is used through its interface's
// methods, not by late binding.
HRESULT CXdrSchemaCollection::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CXdrSchemaCollection::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CXdrSchemaCollection::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT CXdrSchemaCollection::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

HRESULT CXdrSchemaCollection::add(BSTR namespaceURI, VARIANT var)
{
    // Strings and containers may throw, and an exception must not cross a COM interface.
    return HResultOfWork([&]() -> HRESULT {
        const std::wstring ns = domaccess::ToString(namespaceURI);
        const std::wstring path = var.vt == VT_BSTR ? domaccess::ToString(var.bstrVal) : std::wstring();
        WIN32_FILE_ATTRIBUTE_DATA stamp = {};
        // False for a path the file system does not know, such as a URL. MSXML may still load it,
        // but it is then neither looked up in the list nor remembered.
        const bool stamped = var.vt == VT_BSTR && FileStamp(path, stamp);
        if (stamped) {
            if (std::shared_ptr<const CXdrSchema> known = FindRead(path, ns, stamp)) {
                Store(ns, std::move(known));
                return S_OK;
            }
        }
        CComPtr<IXMLDOMNode> root;
        std::wstring source;
        HRESULT hr = SchemaRoot(var, root, source);
        if (FAILED(hr))
            return hr;
        std::wstring reason;
        std::shared_ptr<const CXdrSchema> schema = CXdrSchema::Read(root, ns, reason);
        // Faulty schemas are not remembered, and since Store comes last, a failed add leaves the
        // namespace's earlier schema in place.
        if (!schema)
            return Fail(E_FAIL, L"The schema " + source + L" for " + ns + L" is not valid: " + reason);
        if (stamped)
            RememberRead(path, ns, stamp, schema);
        Store(ns, std::move(schema));
        return S_OK;
    });
}

// A known namespace is replaced where it stands, so its index for get_namespaceURI stays the same;
// a new one goes to the end.
void CXdrSchemaCollection::Store(const std::wstring& ns, std::shared_ptr<const CXdrSchema> schema)
{
    CSectionLock lock(&m_lock);
    for (auto& entry : m_schemas) {
        if (entry.first == ns) {
            entry.second = std::move(schema);
            return;
        }
    }
    m_schemas.emplace_back(ns, std::move(schema));
}

HRESULT CXdrSchemaCollection::get(BSTR namespaceURI, IXMLDOMNode** schemaNode)
{
    if (!schemaNode)
        return E_POINTER;
    *schemaNode = nullptr;
    return HResultOfWork([&]() -> HRESULT {
        std::shared_ptr<const CXdrSchema> schema = FindSchema(domaccess::ToString(namespaceURI));
        // An unknown namespace is no error: S_FALSE with a null node, which addCollection relies
        // on when it tests the node.
        if (!schema)
            return S_FALSE;
        // A fresh document each time: the collection keeps no DOM, so that it holds nothing of
        // MSXML's when it is released late in the process.
        CComPtr<IXMLDOMDocument2> document;
        HRESULT hr = NewDocument(document);
        if (FAILED(hr))
            return hr;
        _bstr_t text(schema->GetText().c_str());
        VARIANT_BOOL loaded = VARIANT_FALSE;
        if (FAILED(document->loadXML(text, &loaded)) || loaded != VARIANT_TRUE)
            return E_FAIL;
        CComPtr<IXMLDOMElement> element;
        document->get_documentElement(element.put());
        if (!element)
            return E_FAIL;
        // QueryInterface adds the reference that the caller has to release.
        return element->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(schemaNode));
    });
}

HRESULT CXdrSchemaCollection::remove(BSTR namespaceURI)
{
    const std::wstring ns = domaccess::ToString(namespaceURI);
    CSectionLock lock(&m_lock);
    for (auto it = m_schemas.begin(); it != m_schemas.end(); ++it) {
        if (it->first == ns) {
            // erase invalidates the iterator, so the loop must end here. A namespace that is not
            // there also answers S_OK.
            m_schemas.erase(it);
            break;
        }
    }
    return S_OK;
}

HRESULT CXdrSchemaCollection::get_length(LONG* length)
{
    if (!length)
        return E_POINTER;
    CSectionLock lock(&m_lock);
    *length = static_cast<LONG>(m_schemas.size());
    return S_OK;
}

HRESULT CXdrSchemaCollection::get_namespaceURI(LONG index, BSTR* uri)
{
    if (!uri)
        return E_POINTER;
    *uri = nullptr;
    CSectionLock lock(&m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_schemas.size())
        return E_INVALIDARG;
    // A reference into the vector, so the copy is made while the lock is held. An empty namespace
    // gives an empty string, not null; null here means out of memory.
    const std::wstring& ns = m_schemas[static_cast<size_t>(index)].first;
    *uri = SysAllocStringLen(ns.data(), static_cast<UINT>(ns.size()));
    return *uri ? S_OK : E_OUTOFMEMORY;
}

// Uses only the other collection's interface, so it need not be of this class. Each schema comes
// over as a node and is parsed anew. The first failure ends the loop, and what was added before it
// stays. No lock is held across the calls, so a collection can even be added to itself.
HRESULT CXdrSchemaCollection::addCollection(IXMLDOMSchemaCollection* otherCollection)
{
    if (!otherCollection)
        return E_POINTER;
    LONG count = 0;
    HRESULT hr = otherCollection->get_length(&count);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; i < count; ++i) {
        CUniqueBstr ns;
        hr = otherCollection->get_namespaceURI(i, ns.Put());
        CComPtr<IXMLDOMNode> node;
        if (SUCCEEDED(hr))
            hr = otherCollection->get(ns.Get(), node.put());
        if (SUCCEEDED(hr) && node) {
            // Borrows the node's reference, which node keeps until the end of the round.
            VARIANT var;
            var.vt = VT_UNKNOWN;
            var.punkVal = node.get();
            hr = add(ns.Get(), var);
        }
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// There is no enumerator; callers go by get_length and get_namespaceURI.
HRESULT CXdrSchemaCollection::get__newEnum(IUnknown** ppUnk)
{
    if (ppUnk)
        *ppUnk = nullptr;
    return E_NOTIMPL;
}

// The pointer is copied under the lock, so the schema stays alive for the caller even if another
// thread removes it right afterwards.
std::shared_ptr<const CXdrSchema> CXdrSchemaCollection::FindSchema(const std::wstring& ns)
{
    CSectionLock lock(&m_lock);
    for (const auto& entry : m_schemas)
        if (entry.first == ns)
            return entry.second;
    return nullptr;
}

HRESULT CreateXdrSchemaCollection(IXMLDOMSchemaCollection** collection)
{
    if (!collection)
        return E_POINTER;
    *collection = nullptr;
    CComObject<CXdrSchemaCollection>* object = nullptr;
    HRESULT hr = CComObject<CXdrSchemaCollection>::CreateInstance(&object);
    if (FAILED(hr))
        return hr;
    // An ATL object starts with a count of 0. With this reference, the Release below destroys it
    // if QueryInterface failed, and otherwise leaves it with the caller's reference alone.
    object->AddRef();
    hr = object->QueryInterface(IID_IXMLDOMSchemaCollection, reinterpret_cast<void**>(collection));
    object->Release();
    return hr;
}
