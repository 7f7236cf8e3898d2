// The device class: construction and the hooks that describe the device type to the DTM base.
#include "device/DTMCoreImpl.h"
#include "foundation/Conversions.h"

#include <cstdarg>
#include <cwchar>
#include <string>

#include "Tav2UrxBasicDTM.h"
#include "communication/CommunicationFactory.h"
#include "device/DataSetItem.h"
#include "dtmbase/DTMParameterDocumentImpl.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/FdtEnumerationTypes.h"
#include "dtmbase/FunctionManagerImpl.h"
#include "foundation/CatchConvention.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/LogTag.h"
#include "foundation/Logger.h"
#include "foundation/PathUtilities.h"

using namespace DataSetItem;

namespace {

const wchar_t kDeviceTypeName[] = L"Tav II URX HART";
// The diagnostic data's block request.
const int kBlockRequest = 198;

} // namespace

CDTMCoreImpl::CDTMCoreImpl()
    : CDTMBase(CCommunicationFactory::Instance()), m_invalidInputCount(0), m_identified(false),
      m_pstScheduleChanged(false), m_cancel(0), m_pollEvent(EventReset::Automatic),
      m_pollStop(0), m_pollThreadId(0), m_offlineDone(EventReset::Manual), m_offlineQueued(false),
      m_communicationStarted(false),
      m_pressureResolution(0.005f), m_diagnostics(m_hart, [this] { SendJudged(kBlockRequest); }),
      m_dataSetRegistered(false), m_worker(true, true)
{
    m_deviceTag.SetLock(&m_valueLock);
    for (CGuardedValue& value : m_values)
        value.SetLock(&m_valueLock);
}

CDTMCoreImpl::~CDTMCoreImpl()
{
    // The threads have ended with the release or the DTM base's Terminate; this only makes sure,
    // so that no thread and no callback of the provider outlives the object they use.
    CatchAndLog(GetTag(), CODE_SITE(L"CDTMCoreImpl::~CDTMCoreImpl"), [&] { StopCommunication(); });
}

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
    return ReadLogTag([this] { return m_deviceTag.GetValue(); }, nullptr);
}

long CDTMCoreImpl::TakePollingAddress()
{
    const long address = CConversions::leading_long(GetValue(kPollingAddress));
    m_busAddress.SetSlaveAddress(static_cast<int>(address));
    return address;
}

void CDTMCoreImpl::GetBusInformation(CDTMParameterDocumentImpl& document)
{
    // The document's address is an unsigned number. A negative one (the item or a stored project
    // may hold it) is left out, so that the frame still gets the rest of the parameters; an
    // address written by an earlier call goes too, or the frame would take it for this one.
    const long address = TakePollingAddress();
    if (address < 0) {
        document.RemoveBusInformation();
        SignalError(_bstr_t((L"Polling address " + std::to_wstring(address) +
                             L" is not valid; the parameters are given without it.").c_str()));
        return;
    }
    document.SetBusInformation(&m_busAddress);
}

bool CDTMCoreImpl::SetBusInformation(CDTMParameterDocumentImpl& document)
{
    m_deviceTag.SetValue(document.GetTag());
    document.GetBusInformation(&m_busAddress);
    SetDataSetState(DataSetValidModified);
    return true;
}

_bstr_t CDTMCoreImpl::FormatText(const wchar_t* format, ...)
{
    wchar_t buffer[64] = {};
    va_list arguments;
    va_start(arguments, format);
    _vsnwprintf(buffer, 63, format, arguments);
    va_end(arguments);
    return _bstr_t(buffer);
}

_bstr_t CDTMCoreImpl::HartText(const char* field, size_t count)
{
    return _bstr_t(std::string(field, count).c_str());
}

_bstr_t CDTMCoreImpl::FailureText(const CBaseException& failure)
{
    const wchar_t* prefix = failure.GetErrorCode() == ErrorCode::Communication ? L"Communication error: " : L"Error: ";
    return _bstr_t(prefix) + failure.GetReason();
}
