#pragma once
// One injected fault of the simulated device: what goes wrong with a transaction.
#include <windows.h>
#include <cstdint>

namespace sim {

struct HartFault {
    enum class Kind {
        ResponseCode,        // the device refuses with code, without data; the command is not run
        CommunicationStatus, // the master reports the transport failure code (e.g. 0x90)
        CommunicationError,  // an fdt:CommunicationError instead of a response
        NoAnswer,            // the channel never answers
        Abort,               // the channel aborts the request
        Delay,               // the normal answer, delayMs later
        OddLength,           // the normal answer's byteArray with one hex digit too many
        NonHex,              // the normal answer's byteArray with digits that are no hex
        ShortAnswer,         // the normal answer without its last `bytes` data bytes
        LongAnswer,          // the normal answer with `bytes` zero bytes more
        Warning,             // the command runs and answers its data, with code (a warning) in place of 0
    };
    Kind kind = Kind::ResponseCode;
    uint8_t code = 0;
    DWORD delayMs = 0;
    int bytes = 1;

    static HartFault WithCode(uint8_t responseCode) { return {Kind::ResponseCode, responseCode, 0, 1}; }
    static HartFault WithWarning(uint8_t responseCode) { return {Kind::Warning, responseCode, 0, 1}; }
    static HartFault Transport(uint8_t status) { return {Kind::CommunicationStatus, status, 0, 1}; }
    static HartFault Of(Kind kind) { return {kind, 0, 0, 1}; }
    static HartFault Delayed(DWORD ms) { return {Kind::Delay, 0, ms, 1}; }
    static HartFault Short(int missing = 1) { return {Kind::ShortAnswer, 0, 0, missing}; }
    static HartFault Long(int extra = 1) { return {Kind::LongAnswer, 0, 0, extra}; }
};

} // namespace sim
