/*
 * Reads and writes the parameter document of a DTM that the container services look up by system
 * tag. The document calls go through RequireParameterInterface, which in turn calls LoadDTM, so
 * the first of them fetches the DTM and later ones reuse m_dtm. Setting an address is a read,
 * change, write and read-back sequence built from the other methods. ReleaseDTM, which the
 * destructor also runs, ends the hold on the DTM.
 */
#include "communication/DTMProxy.h"

#include <memory>

#include "dtmbase/BusInformation.h"
#include "dtmbase/DTMParameterDocumentImpl.h"
#include "dtmbase/IContainerServices.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/SourceLocation.h"

namespace {

const wchar_t* const ParameterPath = L"FDT";

} // namespace

CDTMProxy::CDTMProxy(IContainerServices* container, const _bstr_t& systemTag)
    : m_systemTag(systemTag), m_container(container)
{
}

CDTMProxy::~CDTMProxy()
{
    try {
        ReleaseDTM();
    } catch (...) {
        // A destructor stays silent; the container services log their own failures.
    }
}

CComPtr<IDtm> CDTMProxy::LoadDTM()
{
    if (!m_dtm && m_container)
        m_dtm = m_container->GetDTMForSystemTag(m_systemTag);
    // Reached with a null container as well as with an unknown tag, so both end in DtmNotFound.
    if (!m_dtm)
        throw CBaseException(CODE_SITE(L"CDTMProxy::LoadDTM"), ErrorCode::DtmNotFound, m_systemTag);
    return m_dtm;
}

void CDTMProxy::ReleaseDTM()
{
    if (!m_dtm)
        return;
    if (m_container)
        m_container->ReleaseDTMForSystemTag(m_systemTag);
    // Clearing the pointer makes a second release do nothing and lets a later LoadDTM fetch the
    // DTM again.
    m_dtm.Release();
}

CComPtr<IDtmParameter> CDTMProxy::RequireParameterInterface()
{
    CComPtr<IDtmParameter> parameter;
    parameter.QueryFrom(LoadDTM());
    if (!parameter)
        throw CBaseException(CODE_SITE(L"CDTMProxy::RequireParameterInterface"), ErrorCode::InterfaceNotSupported,
                             _bstr_t(L"IDtmParameter"));
    return parameter;
}

void CDTMProxy::GetBusInformation(CDTMParameterDocumentImpl& document)
{
    CComPtr<IDtmParameter> parameter = RequireParameterInterface();
    BSTR text = nullptr;
    const HRESULT hr = parameter->GetParameters(_bstr_t(ParameterPath), &text);
    // False hands the BSTR over without a copy, so it is freed on the failure path too.
    _bstr_t parameters(text, false);
    // A failed call counts as no document, whatever text it left; the loader refuses that.
    if (FAILED(hr))
        parameters = L"";
    document.LoadTemplate(parameters);
}

void CDTMProxy::SetParameterDocument(CDTMParameterDocumentImpl& document)
{
    CComPtr<IDtmParameter> parameter = RequireParameterInterface();
    VARIANT_BOOL accepted = VARIANT_FALSE;
    const HRESULT hr = parameter->SetParameters(_bstr_t(ParameterPath), document.GetXML(), &accepted);
    // The call can succeed while the DTM still declines the document, so the flag counts as much
    // as the HRESULT.
    if (FAILED(hr) || accepted != VARIANT_TRUE)
        throw CBaseException(CODE_SITE(L"CDTMProxy::SetParameterDocument"), ErrorCode::DocumentNotAccepted,
                             _bstr_t(L""));
}

void CDTMProxy::SetBusInformation(CBusInformation& busInformation)
{
    CatchAndRethrow(CODE_SITE(L"CDTMProxy::SetBusInformation"), [&] {
        CDTMParameterDocumentImpl document;
        document.Initialize(nullptr, _bstr_t(L""));
        // The full document is read first, so the write sends back the DTM's other parameters
        // along with the new address.
        GetBusInformation(document);
        document.SetBusInformation(&busInformation);
        SetParameterDocument(document);
        GetBusInformation(document);

        // The clone supplies an object to fill from the second read, which leaves the caller's
        // address untouched for the comparison.
        std::unique_ptr<CBusInformation> reported(busInformation.Clone());
        if (!reported)
            throw CBaseException(CODE_SITE(L"CDTMProxy::SetBusInformation"), ErrorCode::OutOfMemory,
                                 _bstr_t(L""));
        document.GetBusInformation(reported.get());
        if (!reported->IsEqual(&busInformation))
            throw CBaseException(CODE_SITE(L"CDTMProxy::SetBusInformation"), ErrorCode::DocumentNotAccepted,
                                 _bstr_t(L""));
    });
}
