/*
 * Appends calls to one list under a mutex and hands out copies, so a reader's result stays valid
 * while other threads go on adding.
 */
#include "FrameCallLog.h"

namespace frame {

void CFrameCallLog::Add(FrameCall call)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
}

std::vector<FrameCall> CFrameCallLog::Calls() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

std::vector<FrameCall> CFrameCallLog::CallsOf(const std::wstring& method) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<FrameCall> result;
    for (const auto& call : m_calls)
        if (call.method == method)
            result.push_back(call);
    return result;
}

size_t CFrameCallLog::CountOf(const std::wstring& method) const { return CallsOf(method).size(); }

void CFrameCallLog::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
}

// Takes the length from the BSTR itself, so embedded null characters survive; a null BSTR gives an
// empty string.
std::wstring Text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

} // namespace frame
