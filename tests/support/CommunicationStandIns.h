#pragma once
// The communication layer as the DTM base's tests see it: the DTM base builds below that layer,
// so its tests hand it this factory instead of the real one. The linked-DTM list asks the
// container services for the linked system tags and keeps them; channels are not made. The bus
// address is a HART slave address, read and written the way the DTM parameter document holds it.
#include <string>
#include <vector>

#include <msxml2.h>

#include "dtmbase/BusInformation.h"
#include "dtmbase/ICommunicationFactory.h"
#include "dtmbase/IContainerServices.h"
#include "dtmbase/LinkedDTMList.h"
#include "foundation/BaseException.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/XMLLoader.h"

namespace communicationstandins {

class CSlaveAddressStandIn : public CBusInformation {
public:
    void SetSlaveAddress(int address) { m_address = std::to_wstring(address); }
    int GetSlaveAddress() const { return std::stoi(m_address); }
    std::wstring GetReadAccess() const { return m_readAccess; }

    void Parse(const _bstr_t& xml) override
    {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, xml, false, GetNullNamespaceManager());
        CComPtr<IXMLDOMNode> node;
        document->selectSingleNode(_bstr_t(L"//BusInformation/SlaveAddress"), node.put());
        CComPtr<IXMLDOMElement> element;
        if (node)
            node.QueryInterface(element.put());
        m_address = element ? Attribute(element, L"slaveAddress") : L"";
        m_readAccess = element ? Attribute(element, L"fdt:readAccess") : L"";
    }
    _bstr_t GetXML() override
    {
        return _bstr_t((L"<BusInformation xmlns='x-schema:DTMParameterSchema.xml'><SlaveAddress slaveAddress='" +
                        m_address + L"'/></BusInformation>").c_str());
    }
    bool IsEqual(CBusInformation* other) override
    {
        CSlaveAddressStandIn* slave = dynamic_cast<CSlaveAddressStandIn*>(other);
        return slave && slave->m_address == m_address;
    }
    CBusInformation* Clone() override { return new CSlaveAddressStandIn(*this); }
    void GetClonedNode(CComPtr<IXMLDOMNode>& node) override
    {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, GetXML(), false, GetNullNamespaceManager());
        CComPtr<IXMLDOMElement> root;
        document->get_documentElement(root.put());
        node.Release();
        root->cloneNode(VARIANT_TRUE, node.put());
    }

private:
    static std::wstring Attribute(IXMLDOMElement* element, const wchar_t* name)
    {
        _variant_t value;
        element->getAttribute(_bstr_t(name), &value);
        return value.vt == VT_BSTR ? std::wstring(value.bstrVal) : std::wstring();
    }

    std::wstring m_address = L"0";
    std::wstring m_readAccess;
};

class CLinkedDTMListStandIn : public CLinkedDTMList {
public:
    long GetCount() override { return 0; }
    CLinkedDTM* GetAt(long index) override
    {
        throw CBaseException(CODE_SITE(L"CLinkedDTMListStandIn::GetAt"), 513, _bstr_t(index));
    }
    void Clear() override { systemTags.clear(); }
    void Refresh(const _bstr_t& selector1, const _bstr_t& selector2, const _bstr_t&) override
    {
        if (!m_container)
            throw CBaseException(CODE_SITE(L"CLinkedDTMListStandIn::Refresh"), 528, _bstr_t(L""));
        systemTags.clear();
        m_container->GetLinkedDTMs(selector1, selector2, systemTags);
    }
    void SetContainer(IContainerServices* container) override { m_container = container; }

    std::vector<_bstr_t> systemTags;

private:
    IContainerServices* m_container = nullptr;
};

class CCommunicationFactoryStandIn : public ICommunicationFactory {
public:
    std::unique_ptr<CLinkedDTMList> CreateLinkedDTMList() override
    {
        return std::unique_ptr<CLinkedDTMList>(new CLinkedDTMListStandIn());
    }
    CComPtr<IFdtChannel> CreateChannel(unsigned long, IChannelOwner*, IChannelRequestHandler*, IChannelHandler*,
                                       void*) override
    {
        return CComPtr<IFdtChannel>();
    }
};

inline ICommunicationFactory& Factory()
{
    static CCommunicationFactoryStandIn factory;
    return factory;
}

} // namespace communicationstandins
