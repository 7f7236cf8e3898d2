#pragma once
// The function registry over one functions document, changed in place: every request writes the
// registered functions' current status into the document before the document goes out. The
// registry owns the functions registered with it.
#include "dtmbase/FunctionManager.h"

#include <map>
#include <vector>

class CFunctionBase;

class CFunctionManagerImpl : public CFunctionManager {
public:
    CFunctionManagerImpl();
    ~CFunctionManagerImpl() override;
    CFunctionManagerImpl(const CFunctionManagerImpl&) = delete;
    CFunctionManagerImpl& operator=(const CFunctionManagerImpl&) = delete;

    void Initialize(IDTMStatus* status, IDTMNotification* notification, CUIManager* uiManager,
                    IDTMBaseCallback* callback) override;
    _bstr_t FindActiveXClassId(const _bstr_t& functionCall) override;
    _bstr_t FindActiveXProgId(const _bstr_t& functionCall) override;
    void ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall) override;
    long GetOperationPhase(const _bstr_t& operationPhaseDocument) override;
    void UpdateStatus(long operationPhase) override;
    void RegisterFunction(IFunction* function) override;
    _bstr_t GetXML(const _bstr_t& operationPhaseDocument) override;
    void LoadTemplate(const _bstr_t& xml) override;
    void LoadTemplateFromFile(const _bstr_t& path) override;
    CComPtr<IXMLDOMDocument2> GetDocument() override;
    void CheckFunctionAvailable(long functionId, bool printable) override;
    _bstr_t CreateFunctionCall(long functionId, bool check, long operationPhase, long applicationId) override;
    _bstr_t CreatePrintFunctionCall(long functionId, bool check, long operationPhase, long applicationId) override;
    IFunction* AddFunction(long functionId, const _bstr_t& label, long onlineRequirement, bool printable) override;
    IFunction* AddActiveXFunction(long functionId, const _bstr_t& label, const _bstr_t& progId, long onlineRequirement,
                                  bool printable) override;
    IFunction* AddStandardFunction(long functionId, long applicationId, const _bstr_t& progId, long onlineRequirement,
                                   bool printable) override;

    // The registered function, or null.
    IFunction* FindFunction(long functionId);
    // The function id that the call names; 0 when it names none.
    long GetFunctionId(const _bstr_t& functionCall);
    IFunction* FindFunctionForCall(const _bstr_t& functionCall);
    _bstr_t BuildFunctionCall(long functionId, long operationPhase, long applicationId);
    // Deletes every function and releases the document.
    void Clear();
    void Translate();

    static const wchar_t* const BuiltInTemplate;
    static const wchar_t* const FunctionCallTemplate;

private:
    struct FunctionAttribute {
        const wchar_t* name;
        _bstr_t value;
    };

    bool IsOffered(long functionId, bool printable);
    // Appends the element, attributes in the order given, with a Status whose flags are all "0",
    // as the last child of the first Functions element.
    CComPtr<IXMLDOMElement> AppendFunctionElement(const wchar_t* name, const std::vector<FunctionAttribute>& attributes);
    // Registers a new function (deleted when refused) and sets its online requirement.
    CFunctionBase* RegisterNew(CFunctionBase* created, long onlineRequirement);

    std::map<long, IFunction*> m_functions;
    CComPtr<IXMLDOMDocument2> m_document;
    IDTMNotification* m_notification;
    IDTMStatus* m_status;
    IDTMBaseCallback* m_callback;
    CUIManager* m_uiManager;
};
