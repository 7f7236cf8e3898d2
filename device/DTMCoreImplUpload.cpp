// The full upload and the frame's upload and download requests, with what every device
// operation shares: the operation frame, the mode gate, the busy wait and the stored groups.
#include "device/DTMCoreImpl.h"

#include <cstdlib>
#include <cwchar>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "device/DeviceIdentity.h"
#include "device/HartResponseCode.h"
#include "device/PressureUnit.h"
#include "device/TransferField.h"
#include "device/UndoAtEnd.h"
#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/FdtEnumerationTypes.h"
#include "dtmbase/PersistenceManager.h"
#include "dtmbase/UIManager.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"

using namespace DataSetItem;
using namespace DeviceResult;

namespace {

// The pressure texts of a unit the device class does not know.
const int kDefaultPressureDecimals = 1;

const wchar_t kSetupModeText[] = L"Please Set to Setup Mode.";
const wchar_t kSetupOrManualText[] = L"Please Set to Setup or Manual Mode.";

struct SignalingRow {
    unsigned code;
    const wchar_t* text;
};
// Bits 2..0 of the hardware signalling byte; the codes 4, 5 and 7 keep the text.
const SignalingRow kSignaling[] = {
    {0, L"Bell 202 Current"}, {1, L"Bell 202 Voltage"}, {2, L"RS 485"}, {3, L"RS 232"}, {6, L"Special"},
};

const wchar_t* DeviceKindText(uint8_t kind)
{
    switch (kind) {
    case 1:
        return L"DSD";
    case 2:
        return L"ASD";
    case 3:
        return L"ADSD";
    default:
        return L"Unknown Type";
    }
}

_bstr_t Flag(bool set) { return _bstr_t(set ? L"1" : L"0"); }

} // namespace

// The fault behaviour settings that commands 246 and 247 carry one at a time, by selector.
const CDTMCoreImpl::FaultActionSetting CDTMCoreImpl::kFaultActionSettings[2] = {
    {6, DataSetItem::kPneumaticsFaultAction},
    {7, DataSetItem::kElectronicsFaultAction},
};

void CDTMCoreImpl::SendJudged(int command)
{
    if (!m_hart.SendCmd(command))
        throw CommandRefused();
}

void CDTMCoreImpl::ThrowIfRefused(int command)
{
    if (HartResponseCode::IsError(m_hart.lastResponseCode))
        throw DeviceRefusal{command, m_hart.lastResponseCode};
}

void CDTMCoreImpl::Send(int command)
{
    SendJudged(command);
    ThrowIfRefused(command);
}

_bstr_t CDTMCoreImpl::RefusalText(const DeviceRefusal& refusal)
{
    return FormatText(L"Error: The device refused command %d (response code %u).", refusal.command,
                      static_cast<unsigned>(refusal.code));
}

bool CDTMCoreImpl::TellIfRefused(int command)
{
    if (!HartResponseCode::IsError(m_hart.lastResponseCode))
        return false;
    SignalError(RefusalText(DeviceRefusal{command, m_hart.lastResponseCode}));
    return true;
}

long CDTMCoreImpl::RunDeviceOperation(const std::function<long()>& body)
{
    if (!m_hart.IsConnected())
        return kFailed;
    try {
        return body();
    } catch (const CommandRefused&) {
        return kFailed;
    } catch (const DeviceRefusal& refusal) {
        SignalError(RefusalText(refusal));
        return kFailed;
    } catch (const CBaseException& failure) {
        SignalError(FailureText(failure));
        return kFailed;
    }
}

long CDTMCoreImpl::RequireMode(bool manualAllowed)
{
    const long mode = ReadDeviceMode();
    if (mode < 0)
        return kFailed;
    if (mode == 0 || (manualAllowed && mode == 1))
        return 0;
    SignalError(_bstr_t(manualAllowed ? kSetupOrManualText : kSetupModeText));
    return kWrongMode;
}

bool CDTMCoreImpl::PollBusy()
{
    SendJudged(251);
    // A device too busy to answer the command says so by its response code, as the dispatcher's
    // busy check takes it; its busy flag is then not sent.
    if (m_hart.lastResponseCode == HartResponseCode::kBusy)
        return true;
    ThrowIfRefused(251);
    return m_hart.busyFlag != 0;
}

long CDTMCoreImpl::WaitWhileBusy(DWORD intervalMs, int limit, bool cancellable)
{
    for (int count = 0; count < limit;) {
        Sleep(intervalMs);
        ++count;
        if (!PollBusy())
            return 0;
        if (cancellable && m_cancel)
            return kCancelled;
    }
    return kTimeOut;
}

void CDTMCoreImpl::RewriteConfiguration(const std::function<void(uint8_t* flags)>& change)
{
    Send(210);
    change(m_hart.configFlags);
    Send(165);
}

void CDTMCoreImpl::StoreCurrentFaults()
{
    SetValue(kCurrentFaults, CConversions::byte_array_to_string(m_hart.currentFaults, sizeof m_hart.currentFaults));
}

void CDTMCoreImpl::StoreFields(int command, int pressureDecimals)
{
    const CUrxDevice& d = m_hart;
    for (size_t index = 0; index < TransferField::kCount; ++index) {
        const TransferField& field = TransferField::kTable[index];
        if (field.readBy != command)
            continue;
        switch (field.format) {
        case TransferField::Format::Unsigned:
            SetValue(field.item, FormatText(L"%u", d.*field.unsignedField));
            break;
        case TransferField::Format::Signed:
            SetValue(field.item, FormatText(L"%d", d.*field.signedField));
            break;
        case TransferField::Format::Fixed2:
            SetValue(field.item, FormatText(L"%.2f", d.*field.realField));
            break;
        case TransferField::Format::Pressure:
            SetValue(field.item, FormatText(L"%.*f", pressureDecimals, d.*field.realField));
            break;
        case TransferField::Format::Scaled: {
            const double raw = field.unsignedField ? static_cast<double>(d.*field.unsignedField)
                                                   : static_cast<double>(d.*field.signedField);
            SetValue(field.item, FormatText(L"%.2f", raw / field.divisor));
            break;
        }
        case TransferField::Format::ConfigFlag:
            SetValue(field.item, Flag(d.configFlags[field.flagByte] & field.flagBit));
            break;
        }
    }
}

void CDTMCoreImpl::StoreConfiguration()
{
    StoreFields(210);
    // The two lock bits are one number.
    SetValue(kButtonLock, FormatText(L"%d", m_hart.configFlags[2] & 0x03));
}

void CDTMCoreImpl::StoreFaultLimits(int pressureDecimals)
{
    StoreFields(212, pressureDecimals);
    // Without the position error check its time is not the device's to give.
    if (m_hart.positionErrorFlag != 0)
        SetValue(kPositionErrorTime, FormatText(L"%.2f", m_hart.positionErrorTime));
}

int CDTMCoreImpl::PressureDecimals(const _bstr_t& unitCode)
{
    const PressureUnit* unit = FindPressureUnit(unitCode);
    return unit ? unit->decimals : kDefaultPressureDecimals;
}

double CDTMCoreImpl::ReadNumber(const _bstr_t& text)
{
    const wchar_t* chars = text;
    return chars ? wcstod(chars, nullptr) : 0.0;
}

// The upload reads its commands in this order, each command's plain fields stored by the walk of
// the transfer table (a command without rows there is only sent); what the table cannot say
// (texts, the date, the fixed texts of codes, the selector of command 246) is stored beside it.
long CDTMCoreImpl::UploadAll()
{
    const int decimals = PressureDecimals(GetValue(kReportedPressureUnit));
    return RunDeviceOperation([&]() -> long {
        CUrxDevice& d = m_hart;
        auto read = [&](int command) {
            Send(command);
            StoreFields(command, decimals);
        };
        memset(d.descriptor, 0, sizeof d.descriptor);
        Send(13);
        StoreTagAndDescriptor();
        SetValue(kDeviceDate, FormatText(L"%u-%u-%u", d.date.bytes[2], d.date.bytes[1], d.date.bytes[0]));

        read(0);
        const bool ours = d.manufacturerCode == DeviceIdentity::kManufacturerCode;
        SetValue(kManufacturer, _bstr_t(ours ? L"Pelgar Trelun" : L"Unknown Manufacturer"));
        const bool ourType = d.deviceTypeCode == DeviceIdentity::kDeviceTypeCode;
        SetValue(kDeviceType, _bstr_t(ourType ? L"Tav II URX" : L"Unknown Device"));
        for (const SignalingRow& row : kSignaling) {
            if (row.code == (d.hardwareSignaling & 0x07u))
                SetValue(kPhysicalSignalingCode, _bstr_t(row.text));
        }
        SetValue(kHardwareRevision, FormatText(L"%d", d.hardwareSignaling >> 3));

        read(16);

        read(3);
        SignalProgress(_bstr_t(L""), 10, false);

        read(201);

        memset(d.message, 0, sizeof d.message);
        Send(12);
        SetValue(kMessage, HartText(d.message, sizeof d.message));

        Send(210);
        StoreConfiguration();
        SignalProgress(_bstr_t(L""), 30, false);

        Send(200);
        SetValue(kActuatorType, Flag(d.deviceInfo[1] & 0x02));
        SetValue(kModuleType, _bstr_t(DeviceKindText(d.deviceInfo[4])));

        Send(212);
        StoreFaultLimits(decimals);

        read(137);
        SignalProgress(_bstr_t(L""), 50, false);

        read(216);
        read(207);

        for (const FaultActionSetting& setting : kFaultActionSettings) {
            d.settingSelector = setting.selector;
            Send(246);
            SetValue(setting.item, FormatText(L"%u", d.settingValue));
        }

        read(141);
        read(142);
        SignalProgress(_bstr_t(L""), 90, false);

        read(218);
        read(219);
        SignalProgress(_bstr_t(L""), 100, false);
        return 0;
    });
}

HRESULT CDTMCoreImpl::QueueTransfer(const wchar_t* name, long code, BSTR invokeId, VARIANT_BOOL* result,
                                    const char* file, int line)
{
    return RunBoolBody(
        name, result, DtmCondition::OnlineParameter,
        [&] {
            // A copy of its own: the frame's text is not ours beyond this call. A request the queue
            // refused is never finished, so the frame must not wait for it.
            return QueueRequest(code, _bstr_t(static_cast<const wchar_t*>(invokeId)));
        },
        nullptr, file, line);
}

HRESULT CDTMCoreImpl::UploadRequest(BSTR invokeId, VARIANT_BOOL* result)
{
    return QueueTransfer(L"CDTMCoreImpl::UploadRequest", RequestUpload, invokeId, result, __FILE__, __LINE__);
}

HRESULT CDTMCoreImpl::DownloadRequest(BSTR invokeId, VARIANT_BOOL* result)
{
    return QueueTransfer(L"CDTMCoreImpl::DownloadRequest", RequestDownload, invokeId, result, __FILE__, __LINE__);
}

bool CDTMCoreImpl::ConnectForTransfer()
{
    // A device that is not online is connected for this request only.
    if (m_hart.IsConnected())
        return false;
    TakePollingAddress();
    m_hart.Connect(GetTag(), static_cast<unsigned char>(m_busAddress.GetSlaveAddress()), _bstr_t(L""));
    return m_hart.IsConnected();
}

long CDTMCoreImpl::RunUpload(const _bstr_t& invokeId)
{
    const bool connectedHere = ConnectForTransfer();
    CUndoAtEnd connection(GetTag(), [&] {
        if (connectedHere)
            m_hart.Disconnect();
    });
    SetIsCommunicating(true);
    CUndoAtEnd communicating(GetTag(), [&] { SetIsCommunicating(false); });
    const bool locked = LockDataSet();
    CUndoAtEnd lock(GetTag(), [&] {
        if (locked)
            UnlockDataSet();
    });
    long result = kFailed;
    if (locked)
        result = UploadAll();
    connection.Dismiss();
    if (connectedHere)
        m_hart.Disconnect();
    const bool success = locked && result == 0;
    if (success) {
        m_invalidInputCount = 0;
        SetDataSetState(DataSetAllDataLoaded);
        SetIsModifiedInDevice(true);
    } else {
        SignalError(_bstr_t(L"Upload Failed!"));
    }
    SignalUploadFinished(invokeId, success);
    GetPersistenceManager()->RequestSaveIfDirty();
    // A refused lock is a failed upload, not a done one.
    return locked ? result : kFailed;
}

long CDTMCoreImpl::RunDownload(const _bstr_t& invokeId)
{
    SetIsCommunicating(true);
    CUndoAtEnd communicating(GetTag(), [&] { SetIsCommunicating(false); });
    const bool connectedHere = ConnectForTransfer();
    CUndoAtEnd connection(GetTag(), [&] {
        if (connectedHere)
            m_hart.Disconnect();
    });
    const long result = DownloadAll();
    connection.Dismiss();
    if (connectedHere)
        m_hart.Disconnect();
    if (result == 0)
        SetDataSetState(DataSetAllDataLoaded);
    SignalDownloadFinished(invokeId, result == 0);
    return result;
}
