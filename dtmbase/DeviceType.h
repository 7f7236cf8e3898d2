#pragma once
// The DTM's typed view of one FDT fdt:DtmDeviceType element. It copies nothing out: it holds the
// element inside its DOM document and reads and edits it in place, so descriptors that share an
// element (CopyTo, assignment, a descriptor attached to the information document) see each
// other's edits. Writers keep the element's children in the order of the FDT schema.
#include <windows.h>
#include <comutil.h>
#include <msxml2.h>

#include "dtmbase/FdtEnumerationTypes.h"
#include "foundation/IPersistence.h"
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

class IDTMStatus;

struct DeviceTypeAttributeGetter;

class CDeviceType : public IPersistence {
public:
    // Unattached: every operation that needs the element fails with 528.
    CDeviceType();
    // Attached to the text's first fdt:DtmDeviceType; marked modified.
    CDeviceType(const _bstr_t& xml, IDTMStatus* status);
    CDeviceType(const CDeviceType& other);
    CDeviceType& operator=(const CDeviceType& other);
    ~CDeviceType() override;

    void LoadFromXML(const _bstr_t& xml) override;
    _bstr_t WriteToXML() override;
    bool IsModified() override;
    void ClearModified() override;

    virtual void Attach(CComPtr<IXMLDOMDocument2> document, CComPtr<IXMLDOMNode> element, IDTMStatus* status);
    // A detached deep copy of the element.
    virtual CComPtr<IXMLDOMNode> GetNode();
    // asLocalDate: the stored date in the user's short date format.
    virtual _bstr_t GetVerInfo_Date(bool asLocalDate);
    virtual _bstr_t GetVerInfo_Version();
    virtual _bstr_t GetVerInfo_Name();
    virtual _bstr_t GetVerInfo_Vendor();
    virtual _bstr_t GetDeviceTypeInformation();
    virtual _bstr_t GetSubDeviceType();
    virtual void SetSubDeviceType(const _bstr_t& subDeviceType);
    virtual unsigned long GetManufacturerId();
    virtual unsigned long GetDeviceTypeId();
    virtual void SetDeviceTypeId(unsigned long deviceTypeId);
    // DTMProtocolsSchema documents of the supported and of the required bus categories.
    virtual _bstr_t ExtractSupportedProtocols();
    virtual _bstr_t ExtractRequiredProtocols();
    // The target shares this descriptor's element; nothing is cloned.
    virtual void CopyTo(CDeviceType& target);
    // Same attribute data, whatever the order of elements and attributes.
    virtual bool IsEqual(CDeviceType& other);
    virtual _bstr_t GetDeviceTypeInformationPath();
    virtual _bstr_t GetDtmDevTypeID();
    virtual unsigned long GetDtmDevTypeIDVersion();
    virtual _bstr_t GetDeviceIcon(DeviceGraphicState state);
    virtual _bstr_t GetDeviceBitmap(DeviceGraphicState state);
    virtual bool GetDtmDocument(DocumentClassification classification, unsigned long languageId,
                                DtmDocumentKind& kind, _bstr_t& label, _bstr_t& target, _bstr_t& parameters);
    virtual _bstr_t GetCurrentDataSetFormat();
    virtual void SetDeviceTypeInformationFromFile(const _bstr_t& path);
    virtual void SetDeviceTypeInformationFromString(const _bstr_t& information);
    virtual void SetDtmDevTypeID(const _bstr_t& id);
    virtual void SetDtmDevTypeIDVersion(int version);
    virtual void SetVersionInfo(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                                const _bstr_t& date);
    virtual void AddDeviceIcon(DeviceGraphicState state, const _bstr_t& path);
    virtual void AddDeviceBitmap(DeviceGraphicState state, const _bstr_t& path);
    virtual void AddDtmDocument(DocumentClassification classification, unsigned long languageId,
                                DtmDocumentKind kind, const _bstr_t& label, const _bstr_t& target,
                                const _bstr_t& parameters);
    // communicationType: 0 supported, 1 required, 2 both.
    virtual void AddBusCategory(const _bstr_t& id, const _bstr_t& name, int communicationType);
    virtual void AddCurrentDataSetFormat(const _bstr_t& dataSetId, const _bstr_t& description);
    virtual void AddSupportedDataSetFormat(const _bstr_t& dataSetId, LevelOfSupport level,
                                           const _bstr_t& description);

    _bstr_t GetXML();
    // Any bus category, supported or required; the id compares without regard to case.
    bool HasProtocol(const _bstr_t& protocolId);
    // Null while unattached.
    CComPtr<IXMLDOMNode> GetElement() const { return m_element; }

private:
    IXMLDOMNode* RequireElement(const wchar_t* function, int line) const;
    // The attribute that getter names, for the getter's own line; 528 before a load.
    _bstr_t ReadAttribute(const DeviceTypeAttributeGetter& getter, int line) const;
    // outOfMemoryOnFailure: a node that cannot be created is error 515 rather than the DOM's.
    CComPtr<IXMLDOMNode> CreateElement(const wchar_t* name, bool outOfMemoryOnFailure);
    // The first such container below the element, created at its schema position when missing.
    CComPtr<IXMLDOMNode> FindOrCreateContainer(const wchar_t* function, int line, const wchar_t* name,
                                               size_t predecessorCount);
    _bstr_t FindGraphic(const wchar_t* xpath, DeviceGraphicState state, bool singleMatchesAnyState);
    _bstr_t ProtocolsDocument(const _bstr_t& categories) const;

    CComPtr<IXMLDOMNode> m_element;
    CComPtr<IXMLDOMDocument2> m_document;
    bool m_modified;
    IDTMStatus* m_status;
};
