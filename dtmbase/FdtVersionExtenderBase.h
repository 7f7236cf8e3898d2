#pragma once
// What depends on the frame's FDT version: the tag filter for the DTM's outgoing documents and
// whether the DTM may call a given frame operation ("outgoing condition") in its current state.
#include <windows.h>
#include <comutil.h>

#include "dtmbase/FdtEnumerationTypes.h"

class IDTMStatus;
class CXMLTagFilterBase;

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
const unsigned long Count = 30;
} // namespace FrameCondition

class CFdtVersionExtenderBase {
public:
    explicit CFdtVersionExtenderBase(IDTMStatus* status) : m_status(status) {}
    // The DTM base deletes the current extender through this base when it exchanges it.
    virtual ~CFdtVersionExtenderBase() = default;
    CFdtVersionExtenderBase(const CFdtVersionExtenderBase&) = delete;
    CFdtVersionExtenderBase& operator=(const CFdtVersionExtenderBase&) = delete;

    // 0 FDT 1.2, 1 FDT 1.2.1.
    virtual unsigned long GetFdtVersion() { return FdtVersion::Fdt_1_2; }
    virtual CXMLTagFilterBase* GetTagFilter() = 0;
    // True when the frame may be called that way in the current DTM state (frame condition 0-29).
    virtual bool VerifyCondition(unsigned long frameCondition) { return true; }
    // "? Unknown Condition ?" outside 0 to 29.
    virtual _bstr_t GetConditionName(unsigned long frameCondition);

protected:
    IDTMStatus* m_status;
};
