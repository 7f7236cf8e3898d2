#pragma once
// Functions for the registry tests: a user-interface function whose control can be opened and
// closed, and a command function that records its runs.
#include "dtmbase/FunctionBase.h"
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/IFunctionActiveXInfo.h"
#include "dtmbase/IFunctionCommand.h"

#include <string>
#include <vector>

namespace functiontest {

// Stands for the DTM's user-interface function: not offered while its control is open.
class UserInterfaceFunction : public CFunctionBase, public IFunctionActiveXInfo {
public:
    UserInterfaceFunction(long id, const wchar_t* progId) : CFunctionBase(id), m_progId(progId) {}

    bool IsAvailable(long phase) override { return !controlOpen && CFunctionBase::IsAvailable(phase); }
    _bstr_t GetProgId() override { return m_progId; }

    bool controlOpen = false;

private:
    _bstr_t m_progId;
};

class CommandFunction : public CFunctionBase, public IFunctionCommand {
public:
    explicit CommandFunction(long id) : CFunctionBase(id) {}

    void Execute(_bstr_t invokeId, IDTMNotification* notification) override
    {
        runs.emplace_back(static_cast<const wchar_t*>(invokeId));
        if (notification)
            notification->SignalFunctionFinished(invokeId, true);
    }

    std::vector<std::wstring> runs;
};

inline std::wstring FunctionsFile()
{
    return testsupport::TestDataPath(L"..\\..\\device\\Functions.xml");
}

inline _bstr_t Phase(const wchar_t* phase)
{
    return _bstr_t(L"<FDT xmlns='x-schema:FDTOperationPhaseSchema.xml' operationPhase='") + phase + L"'/>";
}

inline _bstr_t Call(const wchar_t* id)
{
    return _bstr_t(L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
                   L"<FDTFunctionCall func:functionId='") +
           id + L"'/></FDT>";
}

} // namespace functiontest
