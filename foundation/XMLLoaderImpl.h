#pragma once
#include "foundation/CriticalSection.h"
#include "foundation/XMLLoader.h"

#include <string>
#include <vector>

class CXmlSourceLocator;
struct XmlSourcePosition;

class CXMLLoaderImpl : public CXMLLoader {
public:
    CXMLLoaderImpl();
    ~CXMLLoaderImpl() override;
    CXMLLoaderImpl(const CXMLLoaderImpl&) = delete;
    CXMLLoaderImpl& operator=(const CXMLLoaderImpl&) = delete;

    bool IsValid(const _bstr_t& context, const _bstr_t& xml, bool validate) override;
    void Validate(const _bstr_t& context, const _bstr_t& xml, bool validate) override;
    using CXMLLoader::Validate;
    CComPtr<IXMLDOMDocument2> LoadFromFile(CComPtr<IXMLDOMDocument2>& document, const _bstr_t& path, bool validate,
                                           INamespaceManager* manager) override;
    CComPtr<IXMLDOMDocument2> LoadFromString(CComPtr<IXMLDOMDocument2>& document, const _bstr_t& xml, bool validate,
                                             INamespaceManager* manager) override;
    _bstr_t GetLastError() override;
    void Reset() override;
    CComPtr<IXMLDOMSchemaCollection> GetSchemaCache() override;
    void SetSchemaCache(IXMLDOMSchemaCollection* cache) override;
    bool LoadSchemas(const _bstr_t& folder) override;
    void CheckNamespace(IXMLDOMDocument2* document, const _bstr_t& uri) override;

private:
    void CreateDOMDocument(CComPtr<IXMLDOMDocument2>& document, bool validate);
    void FormatParseError(IXMLDOMDocument2* document);
    void FormatParseError(IXMLDOMParseError* error);
    void FindSchemaFiles(const _bstr_t& folder, std::vector<_bstr_t>& paths);
    bool AddSchema(const _bstr_t& path);
    // 526 with a parse error for an element whose prefix is declared nowhere.
    void RefuseUndeclaredPrefixes(IXMLDOMDocument2* document, CXmlSourceLocator& source, const CodeSite& location);
    // 526 for a text the DOM did not parse: its parse error, or the text's first fault when the
    // parser said neither why nor where.
    [[noreturn]] void RefuseUnparsed(IXMLDOMDocument2* document, CXmlSourceLocator& source, const CodeSite& location);
    // 526 with a parse error of ours at that position.
    [[noreturn]] void RaiseParseError(HRESULT code, const std::wstring& reason, const XmlSourcePosition& position,
                                      CXmlSourceLocator& source, const CodeSite& location);
    // The steps after the DOM's own load: the failure text, the prefixes, our validation, the manager.
    void FinishLoad(CComPtr<IXMLDOMDocument2>& loaded, bool parsed, bool validate, CXmlSourceLocator& source,
                    INamespaceManager* manager, const CodeSite& location);

    _bstr_t m_lastError;
    CComPtr<IXMLDOMSchemaCollection> m_schemaCache;
    CCriticalSection m_lock;
};
