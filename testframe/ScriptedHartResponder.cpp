#include "ScriptedHartResponder.h"

namespace frame {

void CScriptedHartResponder::Script(uint8_t command, HartAnswer answer)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& entry : m_answers) {
        if (entry.first == command) {
            entry.second = std::move(answer);
            return;
        }
    }
    m_answers.emplace_back(command, std::move(answer));
}

std::vector<CScriptedHartResponder::Received> CScriptedHartResponder::ReceivedCommands() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

HartAnswer CScriptedHartResponder::Respond(uint8_t shortAddress, uint8_t command, const std::vector<uint8_t>& requestData)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_received.push_back(Received{shortAddress, command, requestData});
    for (const auto& entry : m_answers) {
        if (entry.first == command)
            return entry.second;
    }
    return HartAnswer();
}

} // namespace frame
