#pragma once
// The device DTM of the Tav II URX HART: the DTM base's hooks answered for this one device type.
// It owns the data set of 200 parameter value texts (addressed by parameter id, group x 1000 +
// index), the device tag, the bus address and the flags the items and the device operations
// share. The frame's thread, the persistence manager and the device's own threads all read and
// write the values, so every single copy of one value or of the tag holds the value lock.
#include <windows.h>
#include <comutil.h>

#include <array>
#include <atomic>

#include "communication/CommunicationProvider.h"
#include "communication/HART/SlaveAddressInfo.h"
#include "device/HartDevice.h"
#include "dtmbase/CommandRequest.h"
#include "dtmbase/DTMBase.h"
#include "dtmbase/WorkerQueue.h"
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
    // Waits for a shutdown still under way before the base lets go of everything.
    void Terminate() override;

    // The DTM library (the module that holds this code) and its folder, ending with "\".
    static HMODULE GetDtmModule();
    static _bstr_t GetDtmFolder();

    // Read by the device operations.
    long GetInvalidInputCount() const { return m_invalidInputCount.load(); }
    bool IsPstScheduleChanged() const { return m_pstScheduleChanged.load(); }
    bool IsIdentified() const { return m_identified.load(); }

    // An item or a value text read as a decimal number, the way the C library's atoi reads it.
    static long ReadDecimal(const _bstr_t& text);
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

private:
    // Request codes of the worker's requests.
    enum RequestCode : long {
        RequestOperation = 0,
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

    void StartPolling();
    void PollThreadProc();
    void ShutdownThreadProc();
    // The shutdown's steps, on whatever thread runs them.
    void Shutdown();
    void JoinShutdown();

    // The data set's defaults for a new instance.
    void FillDefaults();
    // The bus address from item 1010 (decimal, read like atoi).
    void TakePollingAddress();
    // Item 29: the new polling address becomes the bus address.
    void RestartOnline();
    // A device request for the worker; false (and dropped) while no worker runs.
    bool QueueRequest(long code, const _bstr_t& argument);

    CHartDevice m_hart;
    CCommunicationProvider m_provider;
    CSlaveAddressInfo m_busAddress;
    CRITICAL_SECTION m_valueLock;
    CGuardedValue m_deviceTag;
    std::array<CGuardedValue, kValueCount> m_values;
    std::atomic<long> m_invalidInputCount;
    std::atomic<bool> m_identified;
    std::atomic<bool> m_pstScheduleChanged;
    std::atomic<long> m_cancel;
    // Auto-reset: the end of a request lets the polling thread queue the next poll.
    HANDLE m_pollEvent;
    std::atomic<long> m_pollStop;
    HANDLE m_pollThread;
    DWORD m_pollThreadId;
    // The polling thread that the shutdown joins, and the end of the go-offline request it waits for.
    HANDLE m_shutdownPollThread;
    HANDLE m_offlineDone;
    HANDLE m_shutdownThread;
    bool m_offlineQueued;
    // Between the frame's channel and its release (frame's thread only).
    bool m_communicationStarted;
    float m_pressureResolution;
    // The persisted objects and the functions are registered with the base once per object: a
    // stored data set loaded after InitNew builds the values again, it does not add them twice.
    bool m_dataSetRegistered;
    Threading::CWorkerQueue<CDTMCoreImpl, CommandRequest> m_worker;
};
