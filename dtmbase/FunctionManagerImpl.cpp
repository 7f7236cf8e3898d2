/*
 * Keeps two things side by side, joined by the function id: a map of owned function objects and
 * the XML functions document that describes them to the frame. The Add methods append an element
 * and register an object; GetXML carries the objects' present answers into the document, lets the
 * device class change it and returns its text. An incoming function call is parsed to an id,
 * checked against the flags in the document and then dispatched. Initialize comes before the Add
 * methods, which hand its status provider and user-interface manager to the new objects.
 */
#include "dtmbase/FunctionManagerImpl.h"

#include "dtmbase/FdtEnumerations.h"
#include "dtmbase/FunctionActiveX.h"
#include "dtmbase/FunctionBase.h"
#include "dtmbase/IDTMBaseCallback.h"
#include "dtmbase/IDTMNotification.h"
#include "dtmbase/IDTMStatus.h"
#include "dtmbase/IFunction.h"
#include "dtmbase/IFunctionActiveXInfo.h"
#include "dtmbase/IFunctionCommand.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/Translator.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"
#include "platform/com/ThrowIfFailed.h"

#include <memory>
#include <string>

namespace {

// New function elements are created in the first namespace; incoming function calls and operation
// phase documents are checked against the other two.
const wchar_t FunctionsNamespace[] = L"x-schema:DTMFunctionsSchema.xml";
const wchar_t FunctionCallNamespace[] = L"x-schema:DTMFunctionCallSchema.xml";
const wchar_t OperationPhaseNamespace[] = L"x-schema:FDTOperationPhaseSchema.xml";

_bstr_t Decimal(long value)
{
    return CConversions::long_to_string(value);
}

// Every element that carries the function's id, whatever its name and depth.
_bstr_t FunctionQuery(long functionId)
{
    return _bstr_t(L"//*[@functionId='") + Decimal(functionId) + L"']";
}

bool IsSet(IXMLDOMNode* node, const wchar_t* xpath)
{
    // The exact text 1 alone counts as set; true or 01 would count as not set.
    const _bstr_t value = CXMLUtilities::GetNodeValue(node, _bstr_t(xpath), false);
    return value.length() == 1 && static_cast<const wchar_t*>(value)[0] == L'1';
}

// Writes the flag only where the document already has the attribute: a status attribute that
// the document lacks is never added.
void WriteFlag(IXMLDOMNode* node, const wchar_t* xpath, bool value)
{
    if (NodeExists(node, _bstr_t(xpath)))
        SetNodeValue(node, _bstr_t(xpath), CConversions::bool_to_string(value));
}

CComPtr<IXMLDOMElement> CreateFunctionsElement(IXMLDOMDocument2* document, const wchar_t* name)
{
    // createNode is used because it takes a namespace. An unprefixed element from createElement
    // would belong to none and be written with an empty xmlns below this root.
    CComPtr<IXMLDOMNode> node;
    ThrowIfFailed(document->createNode(_variant_t(static_cast<long>(NODE_ELEMENT)), _bstr_t(name), _bstr_t(FunctionsNamespace),
                               node.put()));
    CComPtr<IXMLDOMElement> element;
    // createNode returns the general node interface, while setting attributes needs the element
    // interface.
    ThrowIfFailed(node->QueryInterface(__uuidof(IXMLDOMElement), element.put_void()));
    return element;
}

void SetAttribute(IXMLDOMElement* element, const wchar_t* name, const _bstr_t& value)
{
    ThrowIfFailed(element->setAttribute(_bstr_t(name), _variant_t(value)));
}

void AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child)
{
    CComPtr<IXMLDOMNode> appended;
    ThrowIfFailed(parent->appendChild(child, appended.put()));
}

} // namespace

// The empty Functions element is the parent that AppendFunctionElement looks for. The prefixes
// declared on the root are those used by the fdt:name attributes and appId:ApplicationId elements
// added later, so they have to stay in step with that code.
const wchar_t* const CFunctionManagerImpl::BuiltInTemplate =
    L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml' "
    L"xmlns:appId='x-schema:FDTApplicationIdSchema.xml' >\t<Functions label='---' fdt:name='' help=''>\t"
    L"</Functions></FDT>";

// BuildFunctionCall parses this anew for each call and fills in the two empty attributes.
const wchar_t* const CFunctionManagerImpl::FunctionCallTemplate =
    L"<?xml version='1.0'?>\t\t <FDT xmlns='x-schema:DTMFunctionCallSchema.xml' "
    L"xmlns:func='x-schema:DTMFunctionsSchema.xml' xmlns:appId='x-schema:FDTApplicationIdSchema.xml' "
    L"xmlns:ops='x-schema:FDTOperationPhaseSchema.xml' >\t\t <FDTFunctionCall func:functionId='' "
    L"ops:operationPhase='' />\t\t </FDT>";

CFunctionManagerImpl::CFunctionManagerImpl()
    : m_notification(nullptr), m_status(nullptr), m_callback(nullptr), m_uiManager(nullptr)
{
}

CFunctionManagerImpl::~CFunctionManagerImpl()
{
    Clear();
}

// Replaces the document but leaves the registered functions alone; they keep the status provider
// they were given at registration.
void CFunctionManagerImpl::Initialize(IDTMStatus* status, IDTMNotification* notification, CUIManager* uiManager,
                                      IDTMBaseCallback* callback)
{
    m_status = status;
    m_notification = notification;
    m_uiManager = uiManager;
    m_callback = callback;
    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, _bstr_t(BuiltInTemplate), false, GetNullNamespaceManager());
    m_document = document;
}

// Both checks raise before the map is touched, so after a null pointer or a duplicate id the
// registry holds nothing new and the caller still owns its object.
void CFunctionManagerImpl::RegisterFunction(IFunction* function)
{
    if (!function)
        throw CBaseException(CODE_SITE(L"CFunctionManagerImpl::RegisterFunction"), ErrorCode::InvalidArgument,
                             _bstr_t(L""));
    const long id = function->GetId();
    if (m_functions.count(id))
        throw CBaseException(CODE_SITE(L"CFunctionManagerImpl::RegisterFunction"), ErrorCode::InvalidKey, Decimal(id));
    // The online requirement is judged through this provider. Functions not derived from
    // CFunctionBase are registered without it.
    if (CFunctionBase* base = dynamic_cast<CFunctionBase*>(function))
        base->SetStatusProvider(m_status);
    m_functions[id] = function;
}

// Gives null for an unknown id. Callers pass the result straight to dynamic_cast, which turns null
// into null, so they need no separate test.
IFunction* CFunctionManagerImpl::FindFunction(long functionId)
{
    auto found = m_functions.find(functionId);
    return found == m_functions.end() ? nullptr : found->second;
}

// The map owns its functions, so they are deleted before their entries go; pointers returned by
// the Add methods are invalid afterwards.
void CFunctionManagerImpl::Clear()
{
    for (auto& entry : m_functions)
        delete entry.second;
    m_functions.clear();
    m_document.Release();
}

// Registered functions stay as they are and meet the new document's elements by functionId at the
// next UpdateStatus.
void CFunctionManagerImpl::LoadTemplate(const _bstr_t& xml)
{
    CatchAndRethrow(CODE_SITE(L"CFunctionManagerImpl::LoadTemplate"), [&] {
        // Into a document of its own first: a text that does not load leaves the current one.
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, xml, false, GetFdtCommonNamespaceManager());
        m_document = document;
        // Translate works on m_document, so the new document has to be assigned first.
        Translate();
    });
}

// Goes the same way as LoadTemplate: load apart, replace, then translate.
void CFunctionManagerImpl::LoadTemplateFromFile(const _bstr_t& path)
{
    CatchAndRethrow(CODE_SITE(L"CFunctionManagerImpl::LoadTemplateFromFile"), [&] {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromFile(document, path, false, GetFdtCommonNamespaceManager());
        m_document = document;
        Translate();
    });
}

void CFunctionManagerImpl::Translate()
{
    CatchAndRethrow(CODE_SITE(L"CFunctionManagerImpl::Translate"),
                    [&] { CTranslator().TranslateAttributeValues(m_document); });
}

CComPtr<IXMLDOMDocument2> CFunctionManagerImpl::GetDocument()
{
    // The kept document itself, not a copy: what a caller changes through this pointer appears in
    // the next GetXML and counts in CheckFunctionAvailable.
    return m_document;
}

long CFunctionManagerImpl::GetOperationPhase(const _bstr_t& operationPhaseDocument)
{
    return CatchAndRethrow(CODE_SITE(L"CFunctionManagerImpl::GetOperationPhase"), [&] {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, operationPhaseDocument, false, GetFdtCommonNamespaceManager());
        // The query below looks for an attribute name alone and could match in another kind of
        // document, so the namespace is checked first.
        GetXMLLoader()->CheckNamespace(document, _bstr_t(OperationPhaseNamespace));
        return OperationPhaseFromString(CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@operationPhase"), false));
    });
}

// Goes from the registered functions to their elements. An element without a registered function
// keeps the flags it has, and a function without an element is passed over.
void CFunctionManagerImpl::UpdateStatus(long operationPhase)
{
    for (auto& entry : m_functions) {
        IFunction* function = entry.second;
        for (const CComPtr<IXMLDOMNode>& node : SelectAll(m_document, FunctionQuery(entry.first))) {
            // Asked again for every node: availability may depend on what changes meanwhile.
            WriteFlag(node, L"Status/@enabled", function->IsAvailable(operationPhase));
            WriteFlag(node, L"Status/@visible", function->IsVisible(operationPhase));
            WriteFlag(node, L"Status/@checked", function->IsChecked(operationPhase));
            // AddFunction and AddActiveXFunction write an empty label and give the text to the
            // object, so this is where it reaches the document, in the language of the moment.
            // StandardFunction elements are created without the attribute and get none here.
            if (function->HasLabel() && NodeExists(node, _bstr_t(L"./@label")))
                SetNodeValue(node, _bstr_t(L"./@label"), function->GetLabel());
        }
    }
}

_bstr_t CFunctionManagerImpl::GetXML(const _bstr_t& operationPhaseDocument)
{
    return CatchAndRethrow(CODE_SITE(L"CFunctionManagerImpl::GetXML"), [&] {
        if (!m_document)
            throw CBaseException(CODE_SITE(L"CFunctionManagerImpl::GetXML"), ErrorCode::NotInitialized, _bstr_t(L""));
        const long phase = GetOperationPhase(operationPhaseDocument);
        // Comes before the device class is asked, so that it sees current flags and its own
        // changes win. It works on the kept document, so CheckFunctionAvailable later reads those
        // changes too.
        UpdateStatus(phase);
        if (m_callback)
            m_callback->ModifyFunctionsDocument(m_document, phase);
        return XmlOf(m_document);
    });
}

CComPtr<IXMLDOMElement> CFunctionManagerImpl::AppendFunctionElement(const wchar_t* name,
                                                                   const std::vector<FunctionAttribute>& attributes)
{
    if (!m_document)
        _com_issue_error(E_POINTER);
    // A missing document, or one without a Functions element, raises E_POINTER before anything is
    // created.
    CComPtr<IXMLDOMNode> functions = SelectSingle(m_document, _bstr_t(L"//Functions"));
    if (!functions)
        _com_issue_error(E_POINTER);
    CComPtr<IXMLDOMElement> element = CreateFunctionsElement(m_document, name);
    for (const FunctionAttribute& attribute : attributes)
        SetAttribute(element, attribute.name, attribute.value);
    CComPtr<IXMLDOMElement> status = CreateFunctionsElement(m_document, L"Status");
    // The flags must exist for WriteFlag to change them later. With enabled at 0,
    // CheckFunctionAvailable refuses a new function until UpdateStatus or the device class sets
    // the flag.
    for (const wchar_t* flag : {L"toggle", L"checked", L"hidden", L"enabled", L"separator"})
        SetAttribute(status, flag, _bstr_t(L"0"));
    AppendChild(element, status);
    // Attached last, when attributes and Status are complete: a failure while building leaves the
    // document as it was.
    AppendChild(functions, element);
    return element;
}

CFunctionBase* CFunctionManagerImpl::RegisterNew(CFunctionBase* created, long onlineRequirement)
{
    // Holds the object until RegisterFunction has returned. If the id is taken, the exception
    // deletes the object here; once registered it belongs to the map, and without the release it
    // would be deleted twice.
    std::unique_ptr<CFunctionBase> function(created);
    RegisterFunction(function.get());
    CFunctionBase* registered = function.release();
    registered->SetOnlineRequirement(onlineRequirement);
    return registered;
}

IFunction* CFunctionManagerImpl::AddFunction(long functionId, const _bstr_t& label, long onlineRequirement,
                                             bool printable)
{
    const _bstr_t id = Decimal(functionId);
    // For id 12 both fdt:name and functionId read 12; functionId is the one FunctionQuery searches
    // for. The label stays empty here and is given to the object below.
    AppendFunctionElement(L"Function", {{L"fdt:name", id},
                                        {L"help", _bstr_t(L"")},
                                        {L"printable", CConversions::bool_to_string(printable)},
                                        {L"label", _bstr_t(L"")},
                                        {L"hasGUI", _bstr_t(L"0")},
                                        {L"functionId", id}});
    CFunctionBase* function = RegisterNew(new CFunctionBase(functionId), onlineRequirement);
    function->SetLabel(label);
    // The pointer is for further settings; the registry keeps ownership.
    return function;
}

IFunction* CFunctionManagerImpl::AddActiveXFunction(long functionId, const _bstr_t& label, const _bstr_t& progId,
                                                    long onlineRequirement, bool printable)
{
    const _bstr_t id = Decimal(functionId);
    // The ProgID is not written to the document. The object keeps it, and FindActiveXProgId
    // answers for it when given a function call.
    AppendFunctionElement(L"Function", {{L"fdt:name", id},
                                        {L"help", _bstr_t(L"")},
                                        {L"printable", CConversions::bool_to_string(printable)},
                                        {L"label", _bstr_t(L"")},
                                        {L"hasGUI", _bstr_t(L"1")},
                                        {L"resizable", _bstr_t(L"1")},
                                        {L"functionId", id}});
    CFunctionBase* function = RegisterNew(new CFunctionActiveX(functionId, progId, m_uiManager), onlineRequirement);
    function->SetLabel(label);
    return function;
}

// Takes no label, so HasLabel stays false and UpdateStatus writes none. The printable flag has its
// own attribute name here, which is why IsOffered looks at two names.
IFunction* CFunctionManagerImpl::AddStandardFunction(long functionId, long applicationId, const _bstr_t& progId,
                                                     long onlineRequirement, bool printable)
{
    const _bstr_t id = Decimal(functionId);
    CComPtr<IXMLDOMElement> element =
        AppendFunctionElement(L"StandardFunction", {{L"fdt:name", id},
                                                    {L"help", _bstr_t(L"")},
                                                    {L"printableStandardFunction", CConversions::bool_to_string(printable)},
                                                    {L"functionId", id}});
    // By qualified name alone, so that it is written with the prefix the root declares.
    CComPtr<IXMLDOMElement> application;
    ThrowIfFailed(m_document->createElement(_bstr_t(L"appId:ApplicationId"), application.put()));
    SetAttribute(application, L"applicationId", ApplicationIdToString(applicationId));
    AppendChild(element, application);
    return RegisterNew(new CFunctionActiveX(functionId, progId, m_uiManager), onlineRequirement);
}

long CFunctionManagerImpl::GetFunctionId(const _bstr_t& functionCall)
{
    return CatchAndRethrow(CODE_SITE(L"CFunctionManagerImpl::GetFunctionId"), [&] {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, functionCall, true, GetFdtCommonNamespaceManager());
        GetXMLLoader()->CheckNamespace(document, _bstr_t(FunctionCallNamespace));
        const _bstr_t text = CXMLUtilities::GetNodeValue(document, _bstr_t(L"//@func:functionId"), false);
        // An empty id gives 0, which is then looked up like any other id. It is written 0L because
        // both returns of the lambda must have the same type.
        if (!text.length())
            return 0L;
        // Converts through the variant, so the text 12 gives 12, and text that is not a number
        // raises instead of passing as 0.
        _variant_t id(text);
        id.ChangeType(VT_I4);
        return static_cast<long>(V_I4(&id));
    });
}

IFunction* CFunctionManagerImpl::FindFunctionForCall(const _bstr_t& functionCall)
{
    return FindFunction(GetFunctionId(functionCall));
}

// An error inside the block is logged and leaves the answer at false, so a missing document or a
// failed query counts as not offered.
bool CFunctionManagerImpl::IsOffered(long functionId, bool printable)
{
    bool offered = false;
    const _bstr_t tag = m_status ? m_status->GetTag() : _bstr_t(L"");
    CatchAndLog(tag, CODE_SITE(L"CFunctionManagerImpl::CheckFunctionAvailable"), [&] {
        if (!m_document)
            _com_issue_error(E_POINTER);
        // Where several elements carry the id, the first one found decides.
        CComPtr<IXMLDOMNode> node = SelectSingle(m_document, FunctionQuery(functionId));
        if (!node)
            return;
        // Printing depends on an attribute set when the function was added or loaded. Otherwise
        // the enabled flag counts as last written to the document; the function object is not
        // asked again, so a state change shows here after the next UpdateStatus.
        if (printable)
            offered = IsSet(node, L"./@printable") || IsSet(node, L"./@printableStandardFunction");
        else
            offered = IsSet(node, L"./Status/@enabled");
    });
    return offered;
}

void CFunctionManagerImpl::CheckFunctionAvailable(long functionId, bool printable)
{
    if (!IsOffered(functionId, printable))
        throw CBaseException(CODE_SITE(L"CFunctionManagerImpl::CheckFunctionAvailable"), ErrorCode::FunctionNotFound,
                             Decimal(functionId));
}

// A function ends in one of three ways: a user-interface function raises, a command runs itself,
// and the rest goes to the device class.
void CFunctionManagerImpl::ExecuteFunction(const _bstr_t& invokeId, const _bstr_t& functionCall)
{
    const long id = GetFunctionId(functionCall);
    CheckFunctionAvailable(id, false);
    // CFunctionActiveX implements both interfaces tested below, so the user-interface test has to
    // stay first, or the command branch would run it. An id that is enabled in the document but
    // has no object gives null, fails both casts and reaches the device class.
    IFunction* function = FindFunction(id);
    // User-interface functions are opened by the frame from their ProgID, never run here.
    if (dynamic_cast<IFunctionActiveXInfo*>(function))
        throw CBaseException(CODE_SITE(L"CFunctionManagerImpl::ExecuteFunction"), ErrorCode::FunctionNotFound,
                             Decimal(id) + L" (is user interface!)");
    if (IFunctionCommand* command = dynamic_cast<IFunctionCommand*>(function)) {
        // The command gets the notification and must report its own end, because the return skips
        // the signal further down.
        command->Execute(invokeId, m_notification);
        return;
    }

    // Stays false, and is reported so, when there is no callback or the callback raises before
    // giving a result.
    bool result = false;
    bool reportsItself = false;
    CBaseException kept;
    if (m_callback) {
        CatchAndStore(kept, CODE_SITE(L"CFunctionManagerImpl::ExecuteFunction"), [&] {
            _bstr_t text(L"");
            result = m_callback->OnExecuteFunction(static_cast<unsigned long>(id), invokeId, text, reportsItself);
        });
    }
    // The frame hears of the end also when the device class failed, unless it reports itself.
    if (!reportsItself && m_notification)
        m_notification->SignalFunctionFinished(invokeId, result);
    // Raised after the signal, so that the frame has heard of the end before the caller gets the
    // error.
    if (kept.HasError())
        throw kept;
}

_bstr_t CFunctionManagerImpl::FindActiveXProgId(const _bstr_t& functionCall)
{
    // Null covers an unknown id as well as a function without a control; both end in the same
    // error.
    IFunctionActiveXInfo* info = dynamic_cast<IFunctionActiveXInfo*>(FindFunctionForCall(functionCall));
    if (!info)
        throw CBaseException(CODE_SITE(L"CFunctionManagerImpl::FindActiveXProgId"), ErrorCode::FunctionNotFound,
                             functionCall);
    return info->GetProgId();
}

_bstr_t CFunctionManagerImpl::FindActiveXClassId(const _bstr_t& functionCall)
{
    const _bstr_t progId = FindActiveXProgId(functionCall);
    CLSID classId = CLSID_NULL;
    // An empty ProgID and one that COM cannot resolve on this machine both raise InvalidProgId
    // with the ProgID as its detail.
    if (!progId.length() || FAILED(CLSIDFromProgID(progId, &classId)))
        throw CBaseException(CODE_SITE(L"CFunctionManagerImpl::FindActiveXClassId"), ErrorCode::InvalidProgId, progId);
    LPOLESTR text = nullptr;
    ThrowIfFailed(StringFromCLSID(classId, &text));
    // The registry form less its braces.
    const std::wstring braced(text);
    // StringFromCLSID allocates the text and leaves it to the caller to free; the copy above makes
    // it possible to do so before the result is built.
    CoTaskMemFree(text);
    // The registry form has 38 characters; without the first and the last, 36 remain.
    return _bstr_t(braced.substr(1, braced.size() - 2).c_str());
}

_bstr_t CFunctionManagerImpl::BuildFunctionCall(long functionId, long operationPhase, long applicationId)
{
    // The FDT prefixes bound, so that "@func:functionId" and "@ops:operationPhase" find their
    // attributes also in DOMs that match a prefixed attribute only through a bound prefix.
    CComPtr<IXMLDOMDocument2> document;
    GetXMLLoader()->LoadFromString(document, _bstr_t(FunctionCallTemplate), false, GetFdtCommonNamespaceManager());
    // For function 12 the attribute becomes func:functionId='12', the same one GetFunctionId reads
    // when the call comes back for execution.
    SetNodeValue(document, _bstr_t(L"//FDTFunctionCall/@func:functionId"), Decimal(functionId));
    SetNodeValue(document, _bstr_t(L"//FDTFunctionCall/@ops:operationPhase"),
                                OperationPhaseToString(operationPhase));
    // Application id 0 stands for none, and the call then has no ApplicationId element.
    if (applicationId != 0) {
        // By qualified name alone, so that it is written with the prefix the root declares.
        CComPtr<IXMLDOMElement> element;
        ThrowIfFailed(document->createElement(_bstr_t(L"appId:ApplicationId"), element.put()));
        SetAttribute(element, L"applicationId", ApplicationIdToString(applicationId));
        InsertChildNodeAt(document, _bstr_t(L"//FDTFunctionCall"), element, false, true);
    }
    return XmlOf(document);
}

_bstr_t CFunctionManagerImpl::CreateFunctionCall(long functionId, bool check, long operationPhase, long applicationId)
{
    // Without the check a call can be built for an id that is disabled or not in the document at
    // all; ExecuteFunction still tests it when the call arrives.
    if (check)
        CheckFunctionAvailable(functionId, false);
    return BuildFunctionCall(functionId, operationPhase, applicationId);
}

_bstr_t CFunctionManagerImpl::CreatePrintFunctionCall(long functionId, bool check, long operationPhase,
                                                      long applicationId)
{
    // Tests the printable attributes instead of the enabled flag, so a disabled function can still
    // get a print call. The call itself is built as in CreateFunctionCall and carries nothing that
    // marks it as one for printing.
    if (check)
        CheckFunctionAvailable(functionId, true);
    return BuildFunctionCall(functionId, operationPhase, applicationId);
}
