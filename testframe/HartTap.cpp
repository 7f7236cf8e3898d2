#include "HartTap.h"

#include "ProcessMeter.h"

namespace frame {

void CHartTap::Alter(Alteration alteration)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_alteration = std::move(alteration);
}

std::vector<TappedTransaction> CHartTap::Transactions() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_transactions;
}

size_t CHartTap::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_transactions.size();
}

void CHartTap::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_transactions.clear();
}

HartAnswer CHartTap::Respond(uint8_t shortAddress, uint8_t command, const std::vector<uint8_t>& requestData)
{
    TappedTransaction transaction;
    transaction.command = command;
    transaction.askedMs = CProcessMeter::ClockMs();
    HartAnswer answer = m_device->Respond(shortAddress, command, requestData);
    Alteration alteration;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        alteration = m_alteration;
    }
    if (alteration)
        alteration(command, answer);
    transaction.answeredMs = CProcessMeter::ClockMs() + answer.delayMs;
    std::lock_guard<std::mutex> guard(m_lock);
    m_transactions.push_back(transaction);
    return answer;
}

} // namespace frame
