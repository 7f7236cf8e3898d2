// The exception type, its built-in error texts and its COM error form.
#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTextsImpl.h"
#include "foundation/IBaseExceptionAdapter.h"
#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupportImpl.h"
#include "foundation/SourceLocation.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct ErrorText {
    unsigned short code;
    const wchar_t* text;
};

// The texts frames show and match on, old spellings included.
const ErrorText kExpectedTexts[] = {
    {512, L"Not specified"},
    {513, L"Invalid index"},
    {514, L"Invalid conversion"},
    {515, L"Out of memory"},
    {516, L"Unknwon error"},
    {517, L"Internal implementation error"},
    {518, L"Invalid state transition"},
    {519, L"Missing Resource"},
    {520, L"Language is not supported"},
    {521, L"Missing Registry Entry"},
    {522, L"Stream error"},
    {523, L"Invalid Key"},
    {524, L"Item was not found in the collection"},
    {525, L"Operation rejected by the state machine"},
    {526, L"Invalid XML format"},
    {527, L"FDT schema path is not available"},
    {528, L"Class is not initialized"},
    {529, L"DataSet is locked"},
    {530, L"Function not found"},
    {531, L"Not supported"},
    {532, L"Function does not support an ActiveX control"},
    {533, L"Function does not support documentation"},
    {534, L"Failed to create a COM object"},
    {535, L"The ActiveX ProgId is not valid"},
    {536, L"No protocols available"},
    {537, L"DTM has open view(s)"},
    {538, L"DTM is busy"},
    {539, L"DTM is not found in the topology"},
    {540, L"Requested interface is not supported"},
    {541, L"The parameter document was not accepted"},
    {542, L"Invalid Communication Pointer"},
    {543, L"Cannot create object"},
    {544, L"Failed to create thread"},
    {545, L"Missing attribute in XML"},
    {546, L"Invalid communication reference"},
    {547, L"InvokeId was modified"},
    {548, L"Interface cannot be registered to the global interface table"},
    {549, L"Catched COM wrapper exception"},
    {550, L"Catched standard C++ exception"},
    {551, L"Invalid function argument"},
    {552, L"Expected Xml element not found"},
    {553, L"Type mismatch"},
    {554, L"Unknown type"},
    {555, L"Invalid communication data"},
    {556, L"Requested information is not available"},
    {557, L"Protocol is not supported"},
    {558, L"Invalid XPath"},
    {559, L"Tag contains an invalid character"},
    {560, L"Unknown Parameter"},
    {561, L"DataSet cannot be locked"},
    {562, L"DataSet cannot be unlocked"},
    {563, L"FDT communication error"},
    {564, L"DPV1 error code"},
    {565, L"Timeout"},
    {566, L"Connection aborted"},
    {567, L"Request denied"},
    {568, L"No response available"},
    {569, L"Channel parameters not accepted"},
    {570, L"No job found for request"},
    {571, L"Unsupported FDT version"},
    {572, L"Missing File"},
    {573, L"Schema version error"},
    {574, L"Protocol specific schema not found"},
    {575, L"Device type not supported"},
    {576, L"Channel scan operation failed"},
    {577, L"Channel is protected and cannot be modified"},
    {578, L"No connection is established"},
    {579, L"Unexpected response received"},
    {580, L"Insufficient COM marshaling"},
    {581, L"The file content is unexpected"},
    {582, L"The requested channel object was not found"},
    {583, L"Call to Frame Application returned an error or was not accepted"},
};

using testsupport::Text;

class TestAdapter : public IBaseExceptionAdapter {
public:
    TestAdapter(unsigned short code, const wchar_t* location, const wchar_t* text)
        : m_code(code), m_location(location), m_text(text)
    {
    }
    unsigned short GetErrorCode() const override { return m_code; }
    _bstr_t GetLocation() const override { return m_location; }
    _bstr_t GetText() const override { return m_text; }

private:
    unsigned short m_code;
    _bstr_t m_location;
    _bstr_t m_text;
};

TEST(ErrorTexts, HoldTheSeventyTwoTextsAsWritten)
{
    // Every code from 512 to 583 has its text, and no other code has one (see below).
    for (unsigned short code = 512; code <= 583; ++code) {
        bool listed = false;
        for (const ErrorText& expected : kExpectedTexts)
            listed = listed || expected.code == code;
        EXPECT_TRUE(listed) << code;
        EXPECT_NE(L"_not_found_", Text(GetErrorTexts()->GetText(code))) << code;
    }
    for (const ErrorText& expected : kExpectedTexts) {
        EXPECT_EQ(std::wstring(expected.text), Text(GetErrorTexts()->GetText(expected.code))) << expected.code;
        // 512 describes itself by its message instead.
        if (expected.code != 512) {
            EXPECT_EQ(std::wstring(expected.text),
                      Text(CBaseException(L"loc", expected.code, L"").GetDescription()))
                << expected.code;
        }
    }
}

TEST(ErrorTexts, CodesOutsideTheTableAreNotFound)
{
    const unsigned short codes[] = {0, 1, 511, 584, 600, 0xFFFF};
    for (unsigned short code : codes) {
        EXPECT_EQ(L"_not_found_", Text(GetErrorTexts()->GetText(code))) << code;
        EXPECT_EQ(L"_not_found_", Text(CBaseException(L"", code, L"").GetDescription())) << code;
    }
}

TEST(ErrorTexts, ProcessTableIsTheDefaultInstance)
{
    // A text given to the process's table is what the exceptions describe themselves with.
    GetErrorTexts()->SetText(0xFFFE, L"process text");
    EXPECT_EQ(L"process text", Text(GetDefaultErrorTexts()->GetText(0xFFFE)));
    EXPECT_EQ(L"process text", Text(CBaseException(L"", 0xFFFE, L"").GetDescription()));
    CDefaultErrorTextsImpl own;
    own.SetText(600, L"six hundred");
    own.SetText(516, L"replaced");
    EXPECT_EQ(L"six hundred", Text(own.GetText(600)));
    EXPECT_EQ(L"replaced", Text(own.GetText(516)));
    EXPECT_EQ(L"Unknwon error", Text(GetErrorTexts()->GetText(516)));
}

TEST(SourceLocationText, IsFunctionFileAndLine)
{
    EXPECT_EQ(L"CDTMBase::_InitNew (dtmbase\\DTMBase.cpp:42)",
              Text(FormatSourceLocation(L"CDTMBase::_InitNew", L"dtmbase\\DTMBase.cpp", 42)));
    EXPECT_EQ(L" (file.cpp:-1)", Text(FormatSourceLocation(L"", L"file.cpp", -1)));
    EXPECT_EQ(L" (:0)", Text(FormatSourceLocation(_bstr_t(), _bstr_t(), 0)));
    EXPECT_EQ(L" (f.cpp:7)", Text(FormatCodeSite(CodeSite{nullptr, "f.cpp", 7})));
    const std::wstring here = Text(FormatCodeSite(CODE_SITE(L"F")));
    EXPECT_EQ(0u, here.find(L"F ("));
    EXPECT_NE(std::wstring::npos, here.find(L"BaseExceptionTest.cpp:"));
}

TEST(BaseException, DefaultIsAnEmptyHolder)
{
    const CBaseException e;
    EXPECT_FALSE(e.HasError());
    EXPECT_EQ(512, e.GetErrorCode());
    EXPECT_EQ(L"", Text(e.GetDescription()));
    EXPECT_EQ(L"", Text(e.GetLocation()));
    EXPECT_EQ(L"", Text(e.GetDetails()));
}

TEST(BaseException, ConstructorsFillTheirFields)
{
    const CBaseException coded(L"L", static_cast<unsigned short>(516), L"D");
    EXPECT_TRUE(coded.HasError());
    EXPECT_EQ(516, coded.GetErrorCode());
    EXPECT_EQ(L"Unknwon error", Text(coded.GetDescription()));
    EXPECT_EQ(L"L", Text(coded.GetLocation()));
    EXPECT_EQ(L"D", Text(coded.GetDetails()));

    const CBaseException message(L"L", _bstr_t(L"my own text"), L"D");
    EXPECT_TRUE(message.HasError());
    EXPECT_EQ(512, message.GetErrorCode());
    EXPECT_EQ(L"my own text", Text(message.GetDescription()));

    const CBaseException emptyMessage(L"L", _bstr_t(L""), L"");
    EXPECT_EQ(L"", Text(emptyMessage.GetDescription()));

    const CBaseException com(L"L", _com_error(E_NOTIMPL));
    EXPECT_EQ(549, com.GetErrorCode());
    EXPECT_EQ(L"Catched COM wrapper exception", Text(com.GetDescription()));
    EXPECT_EQ(0u, Text(com.GetDetails()).find(L"Report:\nDescription: \nError Message: "));

    const CBaseException standard(L"L", std::runtime_error("Value is out of range"));
    EXPECT_EQ(550, standard.GetErrorCode());
    EXPECT_EQ(L"Catched standard C++ exception", Text(standard.GetDescription()));
    EXPECT_EQ(L"Value is out of range", Text(standard.GetDetails()));

    const CBaseException adapted(L"L", TestAdapter(600, L"adapter location", L"adapter text"));
    EXPECT_EQ(600, adapted.GetErrorCode());
    EXPECT_EQ(L"L\n", Text(adapted.GetLocation()));
    EXPECT_EQ(L"adapter text", Text(adapted.GetDetails()));
    EXPECT_EQ(L"_not_found_", Text(adapted.GetDescription()));

    const CBaseException wrapped(L"outer", message);
    EXPECT_EQ(L"outer\nL", Text(wrapped.GetLocation()));
    EXPECT_EQ(L"my own text", Text(wrapped.GetDescription()));
    EXPECT_EQ(L"D", Text(wrapped.GetDetails()));
    EXPECT_TRUE(wrapped.HasError());

    const CBaseException wrappedHolder(L"outer", CBaseException());
    EXPECT_FALSE(wrappedHolder.HasError());
}

// What a frame's user is told: the description and the words of the details that say why.
TEST(BaseException, ReasonIsTheDescriptionAndWhatTheDetailsSayInWords)
{
    testsupport::ComApartment apartment;
    ICreateErrorInfo* create = nullptr;
    ASSERT_EQ(S_OK, CreateErrorInfo(&create));
    create->SetDescription(const_cast<LPOLESTR>(L"the channel is closed"));
    IErrorInfo* info = nullptr;
    ASSERT_EQ(S_OK, create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)));
    create->Release();
    const _com_error described(E_FAIL, info, false);
    const _com_error bare(E_FAIL);
    std::wstring message = Text(_bstr_t(bare.ErrorMessage()));
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    ASSERT_FALSE(message.empty());

    const struct {
        const char* what;
        CBaseException failure;
        std::wstring reason;
    } cases[] = {
        {"a conversion", CBaseException(L"L", std::runtime_error("Value is out of range")),
         L"Catched standard C++ exception: Value is out of range"},
        {"a COM error with its description", CBaseException(L"L", described),
         L"Catched COM wrapper exception: the channel is closed"},
        {"a COM error without one", CBaseException(L"L", bare), L"Catched COM wrapper exception: " + message},
        {"a failed call's HRESULT in decimal", CBaseException(L"L", 549, L"-2147467259"),
         L"Catched COM wrapper exception: " + message},
        {"a parse error with its line",
         CBaseException(L"L", 526, L"Error #: c00ce01d\n Line #: 3\n LinePos #: 1\n Position in File #: 40\n"
                                   L" Reason in File #: Reference to undeclared namespace prefix: 'q'.\r\n"
                                   L" Source Text #: <q:a/>"),
         L"Invalid XML format: line 3: Reference to undeclared namespace prefix: 'q'."},
        {"a parse error without a line",
         CBaseException(L"L", 526, L"XML validation at -->C<-- failed!\nError #: 80004005\n Line #: 0\n LinePos #: 0\n"
                                   L" Position in File #: 0\n Reason in File #: error"),
         L"Invalid XML format: error"},
        {"details that are no parse error", CBaseException(L"L", 526, L"x-schema:DTMParameterSchema.xml"),
         L"Invalid XML format"},
        {"another code", CBaseException(L"L", 525, L"condition 24 in state 3"),
         L"Operation rejected by the state machine"},
        {"a message of its own", CBaseException(L"L", _bstr_t(L"my own text"), L"D"), L"my own text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reason, Text(c.failure.GetReason())) << c.what;
}

TEST(BaseException, CopiesAllFields)
{
    const CBaseException original(L"L", _bstr_t(L"msg"), L"D");
    const CBaseException copy(original);
    CBaseException assigned;
    assigned = original;
    for (const CBaseException* e : {&copy, static_cast<const CBaseException*>(&assigned)}) {
        EXPECT_TRUE(e->HasError());
        EXPECT_EQ(512, e->GetErrorCode());
        EXPECT_EQ(L"msg", Text(e->GetDescription()));
        EXPECT_EQ(L"L", Text(e->GetLocation()));
        EXPECT_EQ(L"D", Text(e->GetDetails()));
    }
}

TEST(BaseException, TextKeyIsErrorTextAndTheCode)
{
    EXPECT_EQ(L"ERROR_TEXT_512", Text(CBaseException().GetTextKey()));
    EXPECT_EQ(L"ERROR_TEXT_583", Text(CBaseException(L"", static_cast<unsigned short>(583), L"").GetTextKey()));
}

class DeviceException : public CBaseException {
public:
    DeviceException() : CBaseException(L"device", static_cast<unsigned short>(538), L"busy") {}
};

TEST(BaseException, RethrowPrependsAndLeavesAsAPlainCopy)
{
    try {
        try {
            throw DeviceException();
        } catch (CBaseException& e) {
            e.Rethrow(L"middle");
        }
    } catch (DeviceException&) {
        FAIL() << "the derived type must not survive a rethrow";
    } catch (CBaseException& e) {
        EXPECT_EQ(L"middle\ndevice", Text(e.GetLocation()));
        EXPECT_EQ(538, e.GetErrorCode());
        EXPECT_EQ(L"busy", Text(e.GetDetails()));
    }

    CBaseException e(L"site", static_cast<unsigned short>(513), L"");
    e.PrependLocation(L"two");
    e.PrependLocation(L"one");
    EXPECT_EQ(L"one\ntwo\nsite", Text(e.GetLocation()));
}

TEST(BaseException, LanguageTextOverridesTheEnglishText)
{
    GetLanguageSupport()->SetText(L"ERROR_TEXT_530", L"Funktion nicht gefunden");
    EXPECT_EQ(L"Funktion nicht gefunden",
              Text(CBaseException(L"", static_cast<unsigned short>(530), L"").GetDescription()));
    GetLanguageSupport()->SetText(L"ERROR_TEXT_512", L"never used for 512");
    EXPECT_EQ(L"own", Text(CBaseException(L"", _bstr_t(L"own"), L"").GetDescription()));
    GetLanguageSupport()->Clear();
    EXPECT_EQ(L"Function not found",
              Text(CBaseException(L"", static_cast<unsigned short>(530), L"").GetDescription()));
}

struct ErrorInfoSeen {
    bool present = false;
    std::wstring description;
    std::wstring source;
    GUID guid = {};
};

ErrorInfoSeen TakeErrorInfo()
{
    ErrorInfoSeen seen;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        seen.present = true;
        BSTR text = nullptr;
        if (SUCCEEDED(info->GetDescription(&text)) && text)
            seen.description = text;
        SysFreeString(text);
        text = nullptr;
        if (SUCCEEDED(info->GetSource(&text)) && text)
            seen.source = text;
        SysFreeString(text);
        info->GetGUID(&seen.guid);
        info->Release();
    }
    return seen;
}

TEST(ComError, IsTheInterfaceFacilityCodeWithDescriptionOnTheThread)
{
    testsupport::ComApartment apartment;
    struct Case {
        CBaseException exception;
        HRESULT expected;
        const wchar_t* description;
    };
    const Case cases[] = {
        {CBaseException(L"L", static_cast<unsigned short>(549), L""), static_cast<HRESULT>(0x80040225),
         L"Catched COM wrapper exception"},
        {CBaseException(L"L", static_cast<unsigned short>(525), L"details"), static_cast<HRESULT>(0x8004020D),
         L"Operation rejected by the state machine"},
        {CBaseException(L"L", _bstr_t(L"free text"), L""), static_cast<HRESULT>(0x80040200), L"free text"},
        {CBaseException(), static_cast<HRESULT>(0x80040200), L""},
    };
    for (const Case& c : cases) {
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(c.expected, c.exception.ToComError(GUID_NULL, GUID_NULL));
        const ErrorInfoSeen seen = TakeErrorInfo();
        ASSERT_TRUE(seen.present);
        EXPECT_EQ(std::wstring(c.description), seen.description);
        EXPECT_EQ(L"", seen.source);
        EXPECT_TRUE(IsEqualGUID(GUID_NULL, seen.guid));
    }
}

DWORD WINAPI PeekErrorInfo(void* flag)
{
    testsupport::ComApartment apartment;
    *static_cast<bool*>(flag) = TakeErrorInfo().present;
    return 0;
}

TEST(ComError, ErrorInfoStaysOnItsThread)
{
    testsupport::ComApartment apartment;
    SetErrorInfo(0, nullptr);
    CBaseException(L"L", static_cast<unsigned short>(530), L"").ToComError(GUID_NULL, GUID_NULL);
    bool otherThreadSaw = true;
    HANDLE thread = CreateThread(nullptr, 0, &PeekErrorInfo, &otherThreadSaw, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_FALSE(otherThreadSaw);
    EXPECT_EQ(L"Function not found", TakeErrorInfo().description);
}

} // namespace
