#pragma once
// The DTM parameter document over one DOM document; its queries name nodes as the template
// writes them.
#include "dtmbase/DTMParameterDocument.h"

class IParameterDocumentOwner;
class IFdtChannel;

class CDTMParameterDocumentImpl : public CDTMParameterDocument {
public:
    CDTMParameterDocumentImpl();
    ~CDTMParameterDocumentImpl() override;
    CDTMParameterDocumentImpl(const CDTMParameterDocumentImpl&) = delete;
    CDTMParameterDocumentImpl& operator=(const CDTMParameterDocumentImpl&) = delete;

    _bstr_t GetParameters() override;
    void SetDataSetState(int state) override;
    int GetDataSetState() override;
    _bstr_t GetTag() override;
    void SetTag(const _bstr_t& tag) override;
    _bstr_t GetXML() override;
    void SetBusInformation(CBusInformation* busInformation) override;
    void GetBusInformation(CBusInformation* busInformation) override;
    // The document without a BusInformation element, for an address that cannot be written.
    void RemoveBusInformation();
    void LoadTemplate(const _bstr_t& xml) override;
    void LoadTemplateFromFile(const _bstr_t& path) override;
    CComPtr<IXMLDOMDocument2> GetDocument() override;
    bool HasExportedVariables() override;
    void SetModifiedInDevice(bool modified) override;
    bool IsModifiedInDevice() override;

    // owner may be null (a reader of another document); an empty text loads the built-in template.
    void Initialize(IParameterDocumentOwner* owner, const _bstr_t& xml);
    void Translate();

    // Steps of GetParameters; each rewrites what the previous call wrote, so that repeated calls
    // give the same text for the same state.
    void FillTemplate();
    void FillTag();
    void FillStorageState();
    void FillDataSetState();
    void FillDeviceType();
    void FillChannels();
    void FillChannelInformation(IFdtChannel* channel, IXMLDOMNode* reference);
    void FillModifiedInDevice();

    static const wchar_t* const BuiltInTemplate;

private:
    CComPtr<IXMLDOMNode> CreateElement(const wchar_t* qualifiedName);

    CComPtr<IXMLDOMDocument2> m_document;
    IParameterDocumentOwner* m_owner;
};
