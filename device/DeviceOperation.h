#pragma once
// The contract of the device operations between the DTM and its controls, named once: a control
// starts an operation by writing its item (the operation number as decimal text, ItemKey); the
// dispatcher runs it and tells every control the end with a notice (NoticeOf the operation on
// success, else the negative result with the operation number as decimal text). Header-only: both
// DLLs and the test frame compile against it.
#include <string>

namespace DeviceOperation {

constexpr long kChangeMode = 0;
constexpr long kUpload = 1;   // the frame's upload request
constexpr long kDownload = 2; // the frame's download request
constexpr long kValveTest = 3; // the TBT
constexpr long kPartialStrokeTest = 4;
constexpr long kWriteIdentityTexts = 5;
constexpr long kRestoreDefaults = 6;
constexpr long kFindStops = 8;
constexpr long kMoveLow = 9;
constexpr long kMoveHigh = 10;
constexpr long kRecordLow = 11;
constexpr long kAutotune = 12;
constexpr long kWritePidParameters = 13;
constexpr long kSetpointFullOpen = 14;
constexpr long kSetpointFullClose = 15;
constexpr long kSetpointPosition = 16;
constexpr long kAnalogOutputFixed = 17;
constexpr long kAnalogOutputLoop = 18;
constexpr long kWritePstSchedule = 19;
constexpr long kClearCurrentFaults = 20;
constexpr long kClearAllFaults = 21;
constexpr long kCancel = 23;        // read by the running operation; nothing is queued
constexpr long kPoll = 24;
constexpr long kGoOnline = 25;      // the device identified
constexpr long kGoOffline = 26;
constexpr long kLoadPstData = 27;
constexpr long kReadPidParameters = 28;
constexpr long kRestartOnline = 29; // online again at the new polling address
constexpr long kWritePstSettings = 30;
constexpr long kRecordHigh = 31;
constexpr long kRecover = 32;       // the dispatcher's own, after a failure
constexpr long kLoadUrxData = 33;

// The item a control writes to start the operation.
inline std::wstring ItemKey(long operation) { return std::to_wstring(operation); }

} // namespace DeviceOperation

namespace DeviceNotice {

// A state document (DTMInfo) changed; the other notices below the operations' are item ids the
// DTM changed itself (DataSetItem).
constexpr long kState = 1;
// The PST schedule is left out of the download: the controls tell the user, the DTM does not
// send it.
constexpr long kScheduleNotDownloaded = 100;
constexpr long kSuccessBase = 500;

// The notice of an operation's success.
constexpr long NoticeOf(long operation) { return kSuccessBase + operation; }

} // namespace DeviceNotice

namespace DeviceResult {

constexpr long kDone = 0;
constexpr long kFailed = -1; // failed or not connected
constexpr long kBusy = -2;
constexpr long kWrongMode = -3;
constexpr long kCancelled = -4;
constexpr long kTimeOut = -5;
constexpr long kProcessFailed = -6; // the device reports that the process failed
constexpr long kInvalidInput = -7;  // the user interface holds invalid input
constexpr long kUnknownDevice = -9;

} // namespace DeviceResult
