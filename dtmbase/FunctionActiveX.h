#pragma once
// The DTM function that stands for one of the DTM's own ActiveX controls: offered while no
// control of its ProgID is open, and answering the frame's questions for that ProgID.
#include "dtmbase/FunctionBase.h"
#include "dtmbase/IFunctionActiveXInfo.h"
#include "dtmbase/IFunctionCommand.h"

class CUIManager;

class CFunctionActiveX : public CFunctionBase, public IFunctionActiveXInfo, public IFunctionCommand {
public:
    // uiManager is not owned.
    CFunctionActiveX(long functionId, const _bstr_t& progId, CUIManager* uiManager);
    ~CFunctionActiveX() override;

    // The base's answer, and false while a control registered under exactly this ProgID is open.
    bool IsAvailable(long operationPhase) override;
    _bstr_t GetProgId() override;
    // Asks the frame through the user-interface manager to open the control and reports the
    // answer as the function's end; a refused opening is reported, not raised.
    void Execute(_bstr_t invokeId, IDTMNotification* notification) override;

private:
    _bstr_t m_progId;
    CUIManager* m_uiManager;
};
