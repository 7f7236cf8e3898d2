#pragma once
// Our schema cache in the place of MSXML's XMLSchemaCache30: XDR schemas keyed by namespace,
// offered as IXMLDOMSchemaCollection so that the loader holds it like MSXML's own. add() takes a
// schema file path or a schema node; a later add under the same namespace replaces the schema.
#include "platform/com/ComObject.h"
#include "platform/com/SupportErrorInfoImpl.h"
#include "platform/xmlschema/IXdrSchemaSet.h"

#include <utility>
#include <vector>

class CXdrSchemaCollection : public CComObjectRootEx<CComMultiThreadModel>,
                             public IXMLDOMSchemaCollection,
                             public IXdrSchemaSet,
                             public ISupportErrorInfoImpl<&IID_IXMLDOMSchemaCollection> {
public:
    CXdrSchemaCollection();
    ~CXdrSchemaCollection();

    BEGIN_COM_MAP(CXdrSchemaCollection)
    COM_INTERFACE_ENTRY(IXMLDOMSchemaCollection)
    COM_INTERFACE_ENTRY2(IDispatch, IXMLDOMSchemaCollection)
    COM_INTERFACE_ENTRY(IXdrSchemaSet)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // IDispatch: the collection is used through its vtable only.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

    HRESULT STDMETHODCALLTYPE add(BSTR namespaceURI, VARIANT var) override;
    HRESULT STDMETHODCALLTYPE get(BSTR namespaceURI, IXMLDOMNode** schemaNode) override;
    HRESULT STDMETHODCALLTYPE remove(BSTR namespaceURI) override;
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override;
    HRESULT STDMETHODCALLTYPE get_namespaceURI(LONG index, BSTR* length) override;
    HRESULT STDMETHODCALLTYPE addCollection(IXMLDOMSchemaCollection* otherCollection) override;
    HRESULT STDMETHODCALLTYPE get__newEnum(IUnknown** ppUnk) override;

    std::shared_ptr<const CXdrSchema> FindSchema(const std::wstring& ns) override;

private:
    void Store(const std::wstring& ns, std::shared_ptr<const CXdrSchema> schema);

    SRWLOCK m_lock = SRWLOCK_INIT;
    // In the order of adding, which is the order of namespaceURI().
    std::vector<std::pair<std::wstring, std::shared_ptr<const CXdrSchema>>> m_schemas;
};

// A new, empty collection.
HRESULT CreateXdrSchemaCollection(IXMLDOMSchemaCollection** collection);
