#pragma once
#include "dtmbase/LinkedDTM.h"

class CLinkedDTMImpl : public CLinkedDTM {
public:
    CLinkedDTMImpl();
    ~CLinkedDTMImpl() override;
    CLinkedDTMImpl(const CLinkedDTMImpl&) = delete;
    CLinkedDTMImpl& operator=(const CLinkedDTMImpl&) = delete;

    bool Initialize(const _bstr_t& systemTag, CBusInformation* busInformation,
                    IContainerServices* container) override;
    void SetBusInformation(const _bstr_t& xml) override;
    _bstr_t GetBusInformation() override;
    _bstr_t GetTag() override;
    _bstr_t GetDeviceTypeName() override;

    // Reads tag, device-type name and bus address from the linked DTM's parameter document;
    // false (logged) when it cannot be read, keeping what was read before the failure.
    bool Load();

private:
    IContainerServices* m_container;
    _bstr_t m_systemTag;
    CBusInformation* m_busInformation;
    _bstr_t m_tag;
    _bstr_t m_deviceTypeName;
};
