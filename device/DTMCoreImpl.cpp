// The device class: construction and the hooks that describe the device type to the DTM base.
#include "device/DTMCoreImpl.h"

#include "Tav2UrxBasicDTM.h"
#include "communication/CommunicationFactory.h"
#include "dtmbase/DTMParameterDocumentImpl.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtEnumerationTypes.h"
#include "dtmbase/FunctionManagerImpl.h"
#include "foundation/Logger.h"
#include "foundation/PathUtilities.h"

namespace {

const wchar_t kDeviceTypeName[] = L"Tav II URX HART";

} // namespace

CDTMCoreImpl::CDTMCoreImpl()
    : CDTMBase(CCommunicationFactory::Instance()), m_invalidInputCount(0), m_identified(false), m_pstScheduleChanged(false), m_cancel(0),
      m_dataSetRegistered(false), m_worker(true, true)
{
    InitializeCriticalSection(&m_valueLock);
    m_deviceTag.SetLock(&m_valueLock);
    for (CGuardedValue& value : m_values)
        value.SetLock(&m_valueLock);
}

CDTMCoreImpl::~CDTMCoreImpl() { DeleteCriticalSection(&m_valueLock); }

HMODULE CDTMCoreImpl::GetDtmModule()
{
    // Found by an address inside it, so a test program that links the device classes finds itself.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&CDTMCoreImpl::GetDtmModule), &module);
    return module;
}

_bstr_t CDTMCoreImpl::GetDtmFolder() { return GetModuleDirectory(GetDtmModule()); }

void CDTMCoreImpl::OnLanguageChanged(const _bstr_t&)
{
    GetFunctionManager()->LoadTemplateFromFile(CombinePath(GetDtmFolder(), _bstr_t(L"Functions.xml")));
}

bool CDTMCoreImpl::IsDeviceTypeSupported(CDeviceType& deviceType)
{
    if (deviceType.GetVerInfo_Name() == _bstr_t(kDeviceTypeName))
        return true;
    SignalError(_bstr_t(L"unsupported device type."));
    return false;
}

void CDTMCoreImpl::GetClassID(CLSID* classId)
{
    if (classId)
        *classId = CLSID_DTMCore;
}

void CDTMCoreImpl::GetLoggerConfiguration()
{
    // The trace goes next to the library, at the most detailed level.
    const _bstr_t path = CombinePath(GetDtmFolder(), _bstr_t(L"log.txt"));
    GetLogger()->Configure(_bstr_t(L"<Configuration outFile='") + path +
                           L"' logLevel='LOG_LEVEL_LIBRARY_TRACE' />");
}

_bstr_t CDTMCoreImpl::GetTag()
{
    // The context of every log entry: it must answer, even when no text can be copied.
    try {
        return m_deviceTag.GetValue();
    } catch (...) {
        return _bstr_t();
    }
}

long CDTMCoreImpl::ReadDecimal(const _bstr_t& text)
{
    // Like the C library's atoi: leading blanks, a sign, the digits up to the first other
    // character; no digits give 0 (beyond the range of a long, its nearest end).
    const wchar_t* chars = text;
    return chars ? wcstol(chars, nullptr, 10) : 0;
}

void CDTMCoreImpl::TakePollingAddress()
{
    m_busAddress.SetSlaveAddress(static_cast<int>(ReadDecimal(GetValue(1010))));
}

void CDTMCoreImpl::GetBusInformation(CDTMParameterDocumentImpl& document)
{
    TakePollingAddress();
    document.SetBusInformation(&m_busAddress);
}

bool CDTMCoreImpl::SetBusInformation(CDTMParameterDocumentImpl& document)
{
    m_deviceTag.SetValue(document.GetTag());
    document.GetBusInformation(&m_busAddress);
    SetDataSetState(DataSetValidModified);
    return true;
}

void CDTMCoreImpl::RestartOnline()
{
    TakePollingAddress();
    // Connecting again with the new address needs the communication provider; until the device
    // runs on it, only the bus address changes.
}

void CDTMCoreImpl::QueueRequest(long code, const _bstr_t& argument)
{
    CommandRequest* request = new CommandRequest(code, argument);
    // Refused while no worker runs: the request is dropped.
    if (!m_worker.Enqueue(request))
        delete request;
}
