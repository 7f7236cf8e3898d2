#include "AnswerMutator.h"

#include <cstdio>

namespace frame {

namespace {

// Bytes at the edges of what a field holds.
const uint8_t kEdgeBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};

std::wstring HexText(const std::vector<uint8_t>& bytes)
{
    std::wstring text;
    wchar_t pair[3];
    for (uint8_t b : bytes) {
        swprintf(pair, 3, L"%02X", b);
        text += pair;
    }
    return text;
}

} // namespace

void CAnswerMutator::Mutate(uint8_t, HartAnswer& answer)
{
    if (Next(256) >= m_rate)
        return;
    ++m_changed;
    std::vector<uint8_t>& data = answer.data;
    switch (Next(12)) {
    case 0: // another response code, the data left
        answer.responseCode = Byte();
        break;
    case 1: // another device status
        answer.deviceStatus = Byte();
        break;
    case 2: // the answer cut short
        data.resize(data.empty() ? 0 : Next(static_cast<uint32_t>(data.size())));
        break;
    case 3: // more bytes than the command has
        for (uint32_t n = 1 + Next(40); n; --n)
            data.push_back(Byte());
        break;
    case 4: // bytes changed in place, edge values among them
        for (uint32_t n = 1 + Next(4); n && !data.empty(); --n)
            data[Next(static_cast<uint32_t>(data.size()))] = Next(2) ? Byte() : kEdgeBytes[Next(sizeof kEdgeBytes)];
        break;
    case 5: // random bytes of a random length
        data.assign(Next(48), 0);
        for (uint8_t& b : data)
            b = Byte();
        break;
    case 6: // a byteArray of odd length or with digits that are no hex
        answer.rawByteArraySet = true;
        answer.rawByteArray = HexText(data) + (Next(2) ? L"7" : L"");
        if (!answer.rawByteArray.empty() && Next(2))
            answer.rawByteArray[Next(static_cast<uint32_t>(answer.rawByteArray.size()))] = L"GZ- x"[Next(5)];
        break;
    case 7: // a transport failure of the master
        answer.kind = HartAnswer::Kind::CommunicationStatus;
        answer.responseCode = Next(2) ? Byte() : 0x90;
        break;
    case 8:
        answer.kind = HartAnswer::Kind::CommunicationError;
        break;
    case 9:
        answer.kind = HartAnswer::Kind::Abort;
        break;
    case 10: // late
        answer.delayMs += 1 + Next(200);
        break;
    default: // no data at all with success
        data.clear();
        answer.responseCode = 0;
        break;
    }
}

} // namespace frame
