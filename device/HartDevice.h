#pragma once
// The device's HART access object: the synchronous HART connection and the device record with
// its command table in one. SendCmd runs one command end to end on the device worker thread:
// pack the request from the variables, exchange it through the frame, keep the status, and
// unpack the answer into the variables.
#include "communication/HART/HartAccessSynchron.h"
#include "device/UrxDevice.h"
#include "foundation/BaseException.h"

#include <sstream>

class CHartDevice : public CHartAccessSynchron, public CUrxDevice {
public:
    // A failure of the layers below a command; caught everywhere as a CBaseException.
    class CHartCommException : public CBaseException {
    public:
        explicit CHartCommException(const CBaseException& failure) : CBaseException(failure) {}
    };

    CHartDevice();
    ~CHartDevice() override;

    // True when the device answered with a response code of 128 or less (its data, if any, is
    // then decoded). False when not connected, on a code above 128, and on an answer shorter
    // than the command's layout, which changes no variable. A failure below throws
    // CHartCommException; a response text that is no hex passes as its std::exception.
    bool SendCmd(int command);
    // Logs and empties the trace of the commands sent since the last flush.
    void FlushTrace();

private:
    int m_traceLogLevel;
    // One buffer per device object: each object's commands run on its own worker thread.
    std::ostringstream m_trace;
};
