#pragma once
// A function that runs itself and reports its end through the notification sink.
#include <windows.h>
#include <comutil.h>

class IDTMNotification;

class IFunctionCommand {
public:
    virtual ~IFunctionCommand() = default;
    virtual void Execute(_bstr_t invokeId, IDTMNotification* notification) = 0;
};
