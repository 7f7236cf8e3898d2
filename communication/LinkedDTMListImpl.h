#pragma once
#include "dtmbase/LinkedDTMList.h"

#include <vector>

class CLinkedDTMListImpl : public CLinkedDTMList {
public:
    CLinkedDTMListImpl();
    ~CLinkedDTMListImpl() override;
    CLinkedDTMListImpl(const CLinkedDTMListImpl&) = delete;
    CLinkedDTMListImpl& operator=(const CLinkedDTMListImpl&) = delete;

    long GetCount() override;
    CLinkedDTM* GetAt(long index) override;
    void Clear() override;
    void Refresh(const _bstr_t& selector1, const _bstr_t& selector2, const _bstr_t& protocolId) override;
    void SetContainer(IContainerServices* container) override;

    // The owning DTM's container services, kept for Refresh.
    void Initialize(IContainerServices* container);

private:
    std::vector<CLinkedDTM*> m_entries;
    IContainerServices* m_container;
};
