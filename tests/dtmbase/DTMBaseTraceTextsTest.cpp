// The level-5 texts of the FDT bodies, which the other tests do not see (they log at level 4):
// each once, from the log file a frame's support engineer reads.
#include "DTMBaseTestSupport.h"
#include "tests/support/Texts.h"

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using namespace dtmbasetest;

// The process's logger at level 5, configured before any test (the first configuration wins).
const std::wstring& TraceFile()
{
    static const std::wstring path = [] {
        testsupport::ComApartment com;
        const std::wstring file = testsupport::MakeTempFolder(L"dtmbase-traces") + L"\\log.txt";
        GetLogger()->Configure((L"<Configuration outFile='" + file + L"' logLevel='5' truncate='1' />").c_str());
        return file;
    }();
    return path;
}
const bool kTracing = !TraceFile().empty();

std::string TraceText()
{
    std::ifstream in(TraceFile().c_str(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

using testsupport::Narrow;

class TraceTexts : public DtmFixture {};

struct TraceCase {
    const char* what;
    // Does the call on a configured DTM; the text it returned, if any.
    std::function<std::wstring(TraceTexts&)> call;
    // Expected in the log after the call (the returned text, when there is one, follows it).
    const char* entry;
};

const TraceCase kCases[] = {
    {"an entry trace with the device tag and the body's name",
     [](TraceTexts& t) {
         VARIANT_BOOL result = VARIANT_FALSE;
         t.m_dtm->SetLanguage(1033, &result);
         return std::wstring();
     },
     "Level: 5, TEST_TAG\r\nCDTMBase::_SetLanguage"},
    {"the entry trace of IPersistStreamInit::InitNew",
     [](TraceTexts& t) {
         t.As<IPersistStreamInit>()->InitNew();
         return std::wstring();
     },
     "Level: 5, TEST_TAG\r\nCDTMBase::_InitNew (IPersistInit)"},
    {"the returned parameter document",
     [](TraceTexts& t) {
         OutText document;
         t.As<IDtmParameter>()->GetParameters(B(L"/"), &document);
         return document.Str();
     },
     "Returned parameter document\r\n"},
    {"the returned information document",
     [](TraceTexts& t) {
         OutText document;
         t.As<IDtmInformation>()->GetInformation(&document);
         return document.Str();
     },
     "Returned information XML\r\n"},
    {"the zombie state after PrepareToRelease",
     [](TraceTexts& t) {
         VARIANT_BOOL result = VARIANT_FALSE;
         t.m_dtm->PrepareToRelease(&result);
         t.PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease");
         return std::wstring();
     },
     "Level: 5, TEST_TAG\r\nCDTMBase::_PrepareToRelease\r\nDTM is in zombie state\r\n"},
};

TEST_F(TraceTexts, TheBodiesWriteTheirLevelFiveTexts)
{
    ASSERT_TRUE(kTracing);
    for (const TraceCase& c : kCases) {
        SCOPED_TRACE(c.what);
        MakeConfigured();
        if (HasFatalFailure())
            return;
        const size_t mark = TraceText().size();
        const std::wstring returned = c.call(*this);
        const std::string logged = TraceText().substr(mark);
        // The returned text's first line follows (the log writes its own line ends).
        const std::string expected = c.entry + Narrow(returned.substr(0, returned.find_first_of(L"\r\n")));
        EXPECT_NE(std::string::npos, logged.find(expected)) << expected << "\n--- logged:\n" << logged;
    }
}

// A frame may hand over documents of megabytes: the trace keeps their head and their length,
// whether the document is taken or refused, so that it does not grow with them.
TEST_F(TraceTexts, AnIncomingDocumentIsTracedByItsHeadAndLength)
{
    ASSERT_TRUE(kTracing);
    MakeConfigured();
    if (HasFatalFailure())
        return;
    OutText own;
    ASSERT_EQ(S_OK, As<IDtmParameter>()->GetParameters(B(L"/"), &own));
    const std::wstring filler(1000000, L'x');
    const std::wstring taken = L"<!--" + filler + L"-->" + own.Str().substr(own.Str().find(L"<FDT"));
    const std::wstring refused = L"<FDT v='" + filler + L"'><a></FDT>";
    for (const std::wstring& document : {taken, refused}) {
        const size_t mark = TraceText().size();
        VARIANT_BOOL accepted = VARIANT_FALSE;
        EXPECT_EQ(S_OK, As<IDtmParameter>()->SetParameters(B(L"/"), B(document), &accepted));
        const std::string logged = TraceText().substr(mark);
        EXPECT_LT(logged.size(), 16000u) << logged.substr(0, 3000);
        EXPECT_NE(std::string::npos, logged.find(Narrow(document.substr(0, 100))));
        EXPECT_NE(std::string::npos, logged.find(" ... (" + std::to_string(document.size()) + " characters)"))
            << logged.substr(0, 3000);
    }
}

} // namespace
