#pragma once
// The DTM's registry of functions and the keeper of its functions document.
#include <windows.h>
#include <comutil.h>
#include <msxml2.h>

#include "platform/com/ComPtr.h"

class IDTMStatus;
class IDTMNotification;
class IDTMBaseCallback;
class IFunction;
class CUIManager;

class CFunctionManager {
public:
    virtual ~CFunctionManager() = default;

    // Keeps the collaborators (not owned) and makes the built-in template the document.
    virtual void Initialize(IDTMStatus* status, IDTMNotification* notification, CUIManager* uiManager,
                            IDTMBaseCallback* callback) = 0;
    // The class id of the called user-interface function's control, 36 characters, no braces.
    virtual _bstr_t FindActiveXClassId(const _bstr_t& functionCall) = 0;
    virtual _bstr_t FindActiveXProgId(const _bstr_t& functionCall) = 0;
    virtual void ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall) = 0;
    // 0 none, 1 engineering, 2 commissioning, 3 runtime, 4 service.
    virtual long GetOperationPhase(const _bstr_t& operationPhaseDocument) = 0;
    virtual void UpdateStatus(long operationPhase) = 0;
    // Ownership passes when it returns; a registered id raises 523 and the caller keeps it.
    virtual void RegisterFunction(IFunction* function) = 0;
    virtual _bstr_t GetXML(const _bstr_t& operationPhaseDocument) = 0;
    virtual void LoadTemplate(const _bstr_t& xml) = 0;
    virtual void LoadTemplateFromFile(const _bstr_t& path) = 0;
    virtual CComPtr<IXMLDOMDocument2> GetDocument() = 0;
    // Raises 530 unless the document marks the function as offered (or printable).
    virtual void CheckFunctionAvailable(long functionId, bool printable) = 0;
    virtual _bstr_t CreateFunctionCall(long functionId, bool check, long operationPhase, long applicationId) = 0;
    virtual _bstr_t CreatePrintFunctionCall(long functionId, bool check, long operationPhase,
                                            long applicationId) = 0;
    // Appends a plain function to the document and registers a function object for it.
    virtual IFunction* AddFunction(long functionId, const _bstr_t& label, long onlineRequirement, bool printable) = 0;
    // The same for a user-interface function of the control with that ProgID.
    virtual IFunction* AddActiveXFunction(long functionId, const _bstr_t& label, const _bstr_t& progId,
                                          long onlineRequirement, bool printable) = 0;
    // A standard function of the FDT application id (1 to 16) that opens the control.
    virtual IFunction* AddStandardFunction(long functionId, long applicationId, const _bstr_t& progId,
                                           long onlineRequirement, bool printable) = 0;
};
