#pragma once
// Loads every XML text or file of the DTM into an MSXML 3 document, optionally validated against
// the schema cache that the frame's schema folder fills, and hands it to a namespace manager.
#include "foundation/INamespaceManager.h"

#include <comutil.h>

#include "platform/com/CodeSite.h"

class CXMLLoader {
public:
    // Loads the text with the null manager; false (logged at level 2) when it does not load.
    virtual bool IsValid(const _bstr_t& context, const _bstr_t& xml, bool validate) = 0;
    // As IsValid, but raises 526 naming the context.
    virtual void Validate(const _bstr_t& context, const _bstr_t& xml, bool validate) = 0;
    // The same naming a code site.
    void Validate(const CodeSite& site, const _bstr_t& xml, bool validate);
    // A new document in document and as the result; raises 526 with the parse-error text.
    virtual CComPtr<IXMLDOMDocument2> LoadFromFile(CComPtr<IXMLDOMDocument2>& document, const _bstr_t& path,
                                                   bool validate, INamespaceManager* manager) = 0;
    virtual CComPtr<IXMLDOMDocument2> LoadFromString(CComPtr<IXMLDOMDocument2>& document, const _bstr_t& xml,
                                                     bool validate, INamespaceManager* manager) = 0;
    virtual _bstr_t GetLastError() = 0;
    virtual void Reset() = 0;
    virtual CComPtr<IXMLDOMSchemaCollection> GetSchemaCache() = 0;
    virtual void SetSchemaCache(IXMLDOMSchemaCollection* cache) = 0;
    // Adds every "*.xml" below the folder under "x-schema:" + its file name; true when one was added.
    virtual bool LoadSchemas(const _bstr_t& folder) = 0;
    // Raises 526 unless the document's namespaces hold the URI.
    virtual void CheckNamespace(IXMLDOMDocument2* document, const _bstr_t& uri) = 0;
    virtual ~CXMLLoader() = default;
};

// The process-wide loader; never null.
CXMLLoader* GetXMLLoader();
