#pragma once
// The real DTM online as a frame runs it: the frame's HART channel with a device behind it and a
// control registered for the DTM's reports. The device operations start as the user interfaces
// start them (their item set to 1) and end with their report; upload and download are the frame's
// requests and end with the finished notice. Shared by the main job, the benchmark, the soak and
// the fuzz driver of the device's answers.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HartChannel.h"
#include "RecordingControl.h"
#include "TestFrame.h"
#include "device/DeviceOperation.h"

namespace frame {

class COnlineSession {
public:
    // frameApp holds a DTM that is configured (InitNew and Config done); responder answers
    // behind the channel.
    COnlineSession(CTestFrame& frameApp, std::shared_ptr<IHartResponder> responder);
    ~COnlineSession();
    COnlineSession(const COnlineSession&) = delete;
    COnlineSession& operator=(const COnlineSession&) = delete;

    // Each step answers what failed, empty when it succeeded.
    // Registers the recording control with the DTM, as an open control does.
    std::wstring OpenControl();
    // SetCommunication with the channel; the DTM goes online on its own. Waits for its report
    // that the device is identified.
    std::wstring GoOnline(DWORD timeoutMs = 30000);
    // The frame's upload or download request; progress hears each OnProgress percent as it comes;
    // ended tells whether it finished at all (successfully or not) in time.
    std::wstring Transfer(bool upload, DWORD timeoutMs = 60000, const std::function<void(short)>& progress = nullptr,
                          bool* ended = nullptr);
    // An operation through its item; answers its report (the notice of its success, or the negative
    // result), 0 when none came in time.
    LONG Operation(long number, DWORD timeoutMs = 60000);
    // Waits for count more reports of that code than there are now.
    bool WaitForReports(LONG code, size_t count, DWORD timeoutMs = 30000);
    // PrepareToReleaseCommunication, its notice and ReleaseCommunication.
    std::wstring GoOffline(DWORD timeoutMs = 30000);
    // The control lets go of the DTM.
    void CloseControl();

    bool SetItem(long id, const std::wstring& value);
    std::wstring Item(long id);
    size_t ReportCount(LONG code) const;
    std::vector<ControlUpdate> Updates() const;
    // The frame's error messages (OnErrorMessage) from the DTM, in order.
    std::vector<std::wstring> ErrorMessages() const;
    CHartChannel& Channel() { return *m_channel; }
    bool CommunicationSet() const { return m_communicationSet; }

private:
    LONG ReportSince(size_t first, long operation) const;

    CTestFrame& m_frame;
    CHartChannel* m_channel = nullptr;
    CComPtr<IFdtCommunication> m_channelObject;
    CComPtr<IDtmActiveXControl> m_control;
    CRecordingControl* m_recording = nullptr;
    bool m_communicationSet = false;
};

} // namespace frame
