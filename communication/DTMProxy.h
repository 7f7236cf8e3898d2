#pragma once
// Another DTM of the frame's topology, named by its system tag: its parameter document read and
// written through its IDtmParameter, and a new bus address written into it and checked. Built,
// used and destroyed within one operation; the DTM is fetched on first use only.
#include <windows.h>
#include <comutil.h>

#include "Fdt100.h"
#include "platform/com/ComPtr.h"

class IContainerServices;
class CDTMParameterDocumentImpl;
class CBusInformation;

class CDTMProxy {
public:
    // container is not owned and must outlive the proxy.
    CDTMProxy(IContainerServices* container, const _bstr_t& systemTag);
    ~CDTMProxy();
    CDTMProxy(const CDTMProxy&) = delete;
    CDTMProxy& operator=(const CDTMProxy&) = delete;

    // 539 when the frame does not know the system tag.
    CComPtr<IDtm> LoadDTM();
    // Gives the DTM back to the container services; nothing while none is loaded.
    void ReleaseDTM();
    // Replaces the document's content by the other DTM's complete parameter document; 540 when
    // the DTM has no IDtmParameter, 526 when its answer is no document.
    void GetBusInformation(CDTMParameterDocumentImpl& document);
    // 541 when the other DTM refuses the document.
    void SetParameterDocument(CDTMParameterDocumentImpl& document);
    // Writes the address into the other DTM and reads it back; 541 when it did not keep it.
    void SetBusInformation(CBusInformation& busInformation);

private:
    CComPtr<IDtmParameter> RequireParameterInterface();

    _bstr_t m_systemTag;
    IContainerServices* m_container;
    CComPtr<IDtm> m_dtm;
};
