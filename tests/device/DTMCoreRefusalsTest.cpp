// What the frame is told when the real DTM refuses a document or a connection: the refusal and
// its reason in words, not only the name of the kind of failure.
#include "DeviceOperationTestSupport.h"

#include <algorithm>

namespace {

using namespace devicetest;

// Each test provokes one refusal and then looks in the frame's log for the complete message text,
// so a change of wording in the DTM fails here.
class Refusals : public DeviceOperationFixture {
protected:
    // The DTM's own parameter document with one text replaced.
    std::wstring OwnParametersWith(const std::wstring& what, const std::wstring& with)
    {
        // The document comes from the DTM itself, so the replaced text is its only difference.
        // Only the first occurrence changes; if there is none, the test is marked failed and the
        // document returns unaltered.
        OutText document;
        EXPECT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L""), &document));
        std::wstring text = document.Str();
        const size_t at = text.find(what);
        EXPECT_NE(std::wstring::npos, at) << what;
        if (at != std::wstring::npos)
            text.replace(at, what.size(), with);
        return text;
    }
    bool HasErrorMessage(const std::wstring& message)
    {
        const std::vector<std::wstring> errors = ErrorMessages();
        return std::find(errors.begin(), errors.end(), message) != errors.end();
    }
    std::wstring AllErrorMessages()
    {
        std::wstring all;
        for (const std::wstring& error : ErrorMessages())
            all += L"[" + error + L"] ";
        return all;
    }
};

TEST_F(Refusals, SetParametersTellsTheFrameWhyItRefusedTheDocument)
{
    const std::wstring undeclared = OwnParametersWith(L"<DtmDevice", L"\n<DtmDevice q:x='1'");
    const size_t lines = std::count(undeclared.begin(), undeclared.begin() + undeclared.find(L"<DtmDevice"), L'\n');
    const struct {
        const char* what;
        std::wstring document;
        std::wstring message;
    } cases[] = {
        {"a slave address out of range", OwnParametersWith(L"slaveAddress=\"0\"", L"slaveAddress=\"4294967296\""),
         L"New parameter document is not accepted by user: \r\nCatched standard C++ exception: Value is out of range"},
        {"an undeclared prefix", undeclared,
         L"New parameter document is not valid: \r\nInvalid XML format: line " + std::to_wstring(lines + 1) +
             L": Reference to undeclared namespace prefix: 'q'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a message left by the previous case could satisfy the check.
        m_frame.Container().Log().Clear();
        // Starts as true so that a call that leaves it untouched fails the test.
        VARIANT_BOOL accepted = VARIANT_TRUE;
        // A refusal is no COM failure: the call returns S_OK and the answer is in the flag.
        ASSERT_EQ(S_OK, As<IDtmParameter>()->SetParameters(B(L""), B(c.document), &accepted));
        EXPECT_EQ(VARIANT_FALSE, accepted);
        EXPECT_TRUE(HasErrorMessage(c.message)) << testsupport::Narrow(AllErrorMessages());
    }
}

TEST_F(Refusals, AFailedConnectTellsTheFrameTheComErrorsDescription)
{
    m_channel->Script().connect.result = E_FAIL;
    SetCommunication();
    ASSERT_TRUE(PumpUntilReport(-1, L"25"));
    ASSERT_TRUE(m_frame.PumpUntil(30000, [&] { return !ErrorMessages().empty(); }));
    // The system supplies this text, possibly localised, so it is fetched at run time.
    const _com_error error(E_FAIL);
    const std::wstring description = Text(_bstr_t(error.ErrorMessage()));
    std::wstring expected = L"Error: Catched COM wrapper exception: " + description;
    // The expected message ends without line breaks, so trailing ones are cut.
    while (!expected.empty() && (expected.back() == L'\n' || expected.back() == L'\r'))
        expected.pop_back();
    EXPECT_TRUE(HasErrorMessage(expected)) << testsupport::Narrow(AllErrorMessages());
}

} // namespace
