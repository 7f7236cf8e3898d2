/*
 * Numbers the frame operations so that a value doubles as the index of its row in
 * FrameCapabilities: OnDownloadFinished is 5 and picks row 5. A value inserted or moved here needs
 * the same change in the table, or lookups read another operation's row.
 */
#pragma once
// The frame operations the frame-capability table rules on, by their row in it.
namespace FrameCondition {
enum : unsigned long {
    GetXMLSchemaPath = 0,
    LockDataSet = 1,
    SaveRequest = 2,
    UnlockDataSet = 3,
    OnApplicationClosed = 4,
    OnDownloadFinished = 5,
    OnErrorMessage = 6,
    OnFunctionChanged = 7,
    OnChannelFunctionChanged = 8,
    OnInvokedFunctionFinished = 9,
    OnNavigation = 10,
    OnOnlineStateChanged = 11,
    OnParameterChanged = 12,
    OnPreparedToRelease = 13,
    OnPreparedToReleaseCommunication = 14,
    OnPrint = 15,
    OnProgress = 16,
    OnScanResponse = 17,
    OnUploadFinished = 18,
    AuditTrailEvents = 19,
    ActiveX = 20,
    ActiveX2 = 21,
    BulkData = 22,
    Dialog = 23,
    Topology = 24,
    OnItemListResponse = 25,
    OnDeviceItemListChanged = 26,
    OnReadResponse = 27,
    OnWriteResponse = 28,
    SingleInstanceDataAccessEvents = 29,
};
// One more than the last value, 29; it sizes the table and bounds the index.
const unsigned long Count = 30;
} // namespace FrameCondition
