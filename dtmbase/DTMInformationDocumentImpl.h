#pragma once
// The DTM information document over one DOM document. It holds no text of its own: the device
// class loads its template and fills it through these operations and through the device-type
// descriptors that GetDeviceType attaches.
#include "dtmbase/DTMInformationDocument.h"

class IDTMStatus;

class CDTMInformationDocumentImpl : public CDTMInformationDocument {
public:
    CDTMInformationDocumentImpl();
    ~CDTMInformationDocumentImpl() override;
    CDTMInformationDocumentImpl(const CDTMInformationDocumentImpl&) = delete;
    CDTMInformationDocumentImpl& operator=(const CDTMInformationDocumentImpl&) = delete;

    void SetFdtVersion(unsigned long major, unsigned long minor, unsigned long release, unsigned long build) override;
    void GetFdtVersion(unsigned long& major, unsigned long& minor, unsigned long& release,
                       unsigned long& build) override;
    void SetVersionInformation(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                               const _bstr_t& date) override;
    void AddSchemaPath(const _bstr_t& busCategory, const _bstr_t& path) override;
    void AddDeviceType(CDeviceType* deviceType) override;
    _bstr_t GetXML() override;
    void LoadTemplate(const _bstr_t& xml) override;
    void LoadTemplateFromFile(const _bstr_t& path) override;
    CComPtr<IXMLDOMDocument2> GetDocument() override;
    int GetDeviceTypeCount() override;
    bool GetDeviceType(int index, CDeviceType& deviceType) override;
    bool ContainsDeviceType(CDeviceType& deviceType) override;

    // Must be set before the FDT version or a device type is used; not owned.
    void SetDTMStatus(IDTMStatus* status);
    // Attribute values "{key}" become language texts.
    void Translate();

private:
    bool IsFdt_1_2_1();

    CComPtr<IXMLDOMDocument2> m_document;
    IDTMStatus* m_status;
};
