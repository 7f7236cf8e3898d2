#pragma once
// What the frame was told: every call on a frame interface, with its arguments and the thread
// it arrived on. Calls arrive on the frame's thread (marshalled) or, for in-apartment callers,
// on the caller's; the log is shared between them.
#include <windows.h>
#include <oleauto.h>

#include <mutex>
#include <string>
#include <vector>

namespace frame {

struct FrameCall {
    std::wstring method;              // "IDtmEvents::OnProgress"
    std::vector<std::wstring> args;  // texts, numbers and booleans ("-1"/"0") as text
    DWORD thread = 0;
};

class CFrameCallLog {
public:
    void Add(FrameCall call);
    std::vector<FrameCall> Calls() const;
    std::vector<FrameCall> CallsOf(const std::wstring& method) const;
    size_t CountOf(const std::wstring& method) const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<FrameCall> m_calls;
};

std::wstring Text(BSTR text);

} // namespace frame
