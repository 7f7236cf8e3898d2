#pragma once
// The device DTM of the Tav II URX HART: the DTM base's hooks answered for this one device type.
// It owns the data set of 200 parameter value texts (addressed by parameter id, group x 1000 +
// index), the device tag, the bus address and the flags the items and the device operations
// share. The frame's thread, the persistence manager and the device's own threads all read and
// write the values, so every single copy of one value or of the tag holds the value lock.
#include "foundation/CriticalSection.h"
#include "foundation/UniqueEvent.h"
#include "foundation/UniqueHandle.h"

#include <windows.h>
#include <comutil.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "communication/CommunicationProvider.h"
#include "communication/HART/SlaveAddressInfo.h"
#include "device/HartDevice.h"
#include "dtmbase/CommandRequest.h"
#include "dtmbase/DTMBase.h"
#include "foundation/WorkerQueue.h"
#include "device/DiagnosticCurves.h"
#include "device/GuardedValue.h"
#include "device/VersionRecord.h"

class CDTMCoreImpl : public CDTMBase {
public:
    static constexpr size_t kValueCount = 200;

    CDTMCoreImpl();
    ~CDTMCoreImpl() override;

    // The flat index 0 to 199 of a parameter id; 513 for an id outside the 16 groups or past its
    // group's size (group 16 reaches to the last of the 200 slots).
    static size_t GetParameterIndex(long id);
    // Whether id is a parameter id with a slot of its own.
    static bool IsParameterId(long id);
    // Value access by parameter id, each under the value lock; 513 for an id without a slot.
    _bstr_t GetValue(long id);
    void SetValue(long id, const _bstr_t& text);

    // --- IDTMBaseCallback ---
    void OnLanguageChanged(const _bstr_t& language) override;
    bool IsDeviceTypeSupported(CDeviceType& deviceType) override;
    void FillInformationDocument(CDTMInformationDocumentImpl& document) override;
    void GetClassID(CLSID* classId) override;
    void GetLoggerConfiguration() override;
    void InitializeDataSet(CDeviceType& deviceType) override;
    _bstr_t GetTag() override;
    void GetBusInformation(CDTMParameterDocumentImpl& document) override;
    bool SetBusInformation(CDTMParameterDocumentImpl& document) override;
    void GetItem(const _bstr_t& itemTag, _variant_t& value) override;
    bool SetItem(const _bstr_t& itemTag, const _variant_t& value) override;
    _bstr_t GetDeviceIdentificationInformation(CDeviceType& deviceType, const _bstr_t& protocolId) override;
    // Start and end the device's threads and its connection (the end is told by the shutdown).
    bool OnSetCommunication() override;
    bool OnPrepareToReleaseCommunication(bool& signalsItself) override;
    // A release without the prepare ends the device's threads here.
    bool OnReleaseCommunication() override;
    // Waits for a shutdown still under way, and ends the threads of a communication the frame
    // never released, before the base lets go of everything.
    void Terminate() override;

    // The DTM library (the module that holds this code) and its folder, ending with "\".
    static HMODULE GetDtmModule();
    static _bstr_t GetDtmFolder();

    // Read by the device operations.
    long GetInvalidInputCount() const { return m_invalidInputCount.load(); }
    bool IsPstScheduleChanged() const { return m_pstScheduleChanged.load(); }
    bool IsIdentified() const { return m_identified.load(); }

    // A number in a C format, as the data set's texts hold numbers.
    static _bstr_t FormatText(const wchar_t* format, ...);
    // count characters of a HART text field, trailing blanks included.
    static _bstr_t HartText(const char* field, size_t count);
    // What the frame is told of a failure of a device operation.
    static _bstr_t FailureText(const CBaseException& failure);

    // Device operations, on the worker thread; each returns 0 or a negative result code.
    long GoOnline();
    void GoOffline();
    void Recover();
    long ReadDeviceMode();
    long PollLiveValues();
    long ReadDynamicValues();

    // --- Device operations of the technician (DTMCoreImplUpload.cpp, ...Download, ...Identity,
    // ...Procedures, ...ValveTest, ...Diagnostics, ...Manual). Each returns 0 or a negative
    // result code; the argument is the one the dispatcher's table fixes.
    long UploadAll();
    long DownloadAll();
    long WriteIdentityTexts(long);
    long RestoreDefaults(long);
    long RunFindStops(long);
    long RunAutotune(long);
    long WritePidParameters(long);
    long ReadPidParameters(long);
    long CancelProcedure();
    long RunValveTest(long kind);
    long RunPartialStrokeTest(long kind);
    long WritePstSettings(long);
    long WritePstSchedule(long);
    long LoadPstData(long);
    long LoadUrxData(long);
    long SetManualSetpoint(long kind);
    long StrokeValve(long direction);
    long SendStrokeState(long state);
    long SetAnalogOutput(long fixed);
    long ClearFaults(long historical);
    // The upload and download requests of the frame, and their runs on the worker. The invoke id
    // is the frame's text, copied inside the body's guard.
    HRESULT UploadRequest(BSTR invokeId, VARIANT_BOOL* result);
    HRESULT DownloadRequest(BSTR invokeId, VARIANT_BOOL* result);

private:
    // Request codes of the worker's requests.
    enum RequestCode : long {
        RequestOperation = 0,
        RequestUpload = 1,
        RequestDownload = 2,
        RequestGoOnline = 3,
        RequestGoOffline = 4,
        RequestRecover = 6,
    };
    // A device operation by its number: the method and the argument it is run with.
    struct Operation {
        long number;
        long (CDTMCoreImpl::*method)(long);
        long argument;
    };
    static const Operation kOperations[];

    // The dispatcher: the worker queue's handler; nothing escapes it.
    void ProcessRequest(CommandRequest* request);
    long OperationOf(const CommandRequest& request);
    long RunOperation(const CommandRequest& request, long operation);
    long CheckDeviceBusy();
    void ReportResult(long result, long operation);
    void RequestRecovery();
    long ChangeMode(long);
    long ChangeDeviceMode();
    long PollWhenConnected(long);
    // Command 3 into the loop current, position, pressure unit and pressure.
    void StoreDynamicValues();
    // Command 13's tag and descriptor into their values.
    void StoreTagAndDescriptor();

    void StartPolling();
    void PollThreadProc();
    void ShutdownThreadProc();
    // The shutdown's steps, on whatever thread runs them.
    void Shutdown();
    void JoinShutdown();
    // On the frame's thread, whatever the frame did before: joins the shutdown, drops the requests
    // still waiting, ends the provider's waits and joins the worker and the polling thread.
    void StopCommunication();

    // --- Support of the device operations ---
    // A command the device did not answer (not connected, response code above 128).
    struct CommandRefused {};
    // A command the device answered with an error response code: it did not carry it out.
    struct DeviceRefusal {
        int command;
        uint8_t code;
    };
    // Sends one command; an unanswered command throws CommandRefused and a refused one
    // DeviceRefusal, so that nothing stale or unwritten is stored after it.
    void Send(int command);
    // Sends one command whose response code the caller judges itself; unanswered throws.
    void SendJudged(int command);
    // DeviceRefusal when the last command's response code is an error.
    void ThrowIfRefused(int command);
    // What the frame is told of a refused command.
    static _bstr_t RefusalText(const DeviceRefusal& refusal);
    // Tells the frame when the last command's response code is an error, and answers whether.
    bool TellIfRefused(int command);
    // Sends command 251: whether the device is still busy (its busy flag, or response code 32).
    bool PollBusy();
    // The shared frame of an operation: -1 when not connected; the body's result; -1 after an
    // unanswered command; -1 after a refused command or a CBaseException, which the frame is told
    // of. Anything else passes to the dispatcher.
    long RunDeviceOperation(const std::function<long()>& body);
    // The mode gate: 0 when the device is in one of the allowed modes, else the result.
    long RequireMode(bool manualAllowed);
    // Waits while the device reports busy: 0, -5 on time out, -4 when cancelled (cancellable).
    long WaitWhileBusy(DWORD intervalMs, int limit, bool cancellable);
    // After the wait of a procedure: the cancel, the time out, or the failure the faults tell.
    long EndProcedure(long waited, uint8_t failedBit, const wchar_t* failedText);
    // The fault behaviour settings of commands 246 and 247: a selector each, one value at a time.
    struct FaultActionSetting {
        uint32_t selector;
        long item;
    };
    static const FaultActionSetting kFaultActionSettings[2]; // pneumatics, electronics
    // The transfer table's fields that the answer of command brought, stored as their texts (the
    // decimals are those of the pressures the command carries, if any).
    void StoreFields(int command, int pressureDecimals = 0);
    // The transfer table's fields that command sends, taken from their texts.
    void TakeFields(int command);
    // The frame's upload or download request queued for the worker.
    HRESULT QueueTransfer(const wchar_t* name, long code, BSTR invokeId, VARIANT_BOOL* result, const char* file,
                          int line);
    // Reads the configuration, lets change alter its flags, and writes it back at once, so that
    // nothing another command left in the shared fields goes into the configuration.
    void RewriteConfiguration(const std::function<void(uint8_t* flags)>& change);
    void StoreCurrentFaults();
    // Latch trips on again after a stroke switched them off.
    void RestoreLatchTrips();
    // The fault limits of command 212 and the configuration of command 210 (each with what the
    // table cannot say).
    void StoreFaultLimits(int pressureDecimals);
    void StoreConfiguration();
    void StorePstResults();
    void StorePstHeader();
    static int PressureDecimals(const _bstr_t& unitCode);
    static double ReadNumber(const _bstr_t& text);
    static void CopyTextPadded(size_t width, char* field, const _bstr_t& text);
    void SignalTransferRefused(const CommandRequest& request);
    // Connects the device for an upload or download when it is not online; whether it did.
    bool ConnectForTransfer();
    long RunUpload(const _bstr_t& invokeId);
    long RunDownload(const _bstr_t& invokeId);
    // Diagnostic data: the curves of the selector loaded into their items; false (and told) when
    // they did not load whole.
    bool LoadCurves(uint32_t kind, uint32_t selector);
    void ShowLoadError();
    // The PST's curves after a test, with the frame's progress display.
    bool LoadPstCurves();

    // The data set's defaults for a new instance.
    void FillDefaults();
    // The bus address from the polling address item (decimal, read like atoi); answers the address.
    long TakePollingAddress();
    // Item 29: the new polling address becomes the bus address.
    void RestartOnline();
    // A device request for the worker; false (and dropped) while no worker runs.
    bool QueueRequest(long code, const _bstr_t& argument);

    CHartDevice m_hart;
    CCommunicationProvider m_provider;
    CSlaveAddressInfo m_busAddress;
    CCriticalSection m_valueLock;
    CGuardedValue m_deviceTag;
    std::array<CGuardedValue, kValueCount> m_values;
    std::atomic<long> m_invalidInputCount;
    std::atomic<bool> m_identified;
    std::atomic<bool> m_pstScheduleChanged;
    std::atomic<long> m_cancel;
    // Auto-reset: the end of a request lets the polling thread queue the next poll.
    CUniqueEvent m_pollEvent;
    std::atomic<long> m_pollStop;
    CUniqueHandle m_pollThread;
    DWORD m_pollThreadId;
    // The polling thread that the shutdown joins, and the end of the go-offline request it waits for.
    CUniqueHandle m_shutdownPollThread;
    CUniqueEvent m_offlineDone;
    CUniqueHandle m_shutdownThread;
    bool m_offlineQueued;
    // Between the frame's channel and its release (frame's thread only).
    bool m_communicationStarted;
    float m_pressureResolution;
    // Device operations: the latch trips switched off by a stroke, and the diagnostic block reader
    // with its curves (it sends through m_hart).
    bool m_latchRestore = false;
    CDiagnosticCurves m_diagnostics;

    // The persisted objects and the functions are registered with the base once per object: a
    // stored data set loaded after InitNew builds the values again, it does not add them twice.
    bool m_dataSetRegistered;
    Threading::CWorkerQueue<CDTMCoreImpl, CommandRequest> m_worker;
};
