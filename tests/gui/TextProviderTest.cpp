// The text provider: the DTM's translations first, the built-in English texts otherwise; a failed
// or empty answer of the DTM is no translation.
#include <gtest/gtest.h>

#include "FakeDtm.h"
#include "TestSupport.h"
#include "gui/framework/CTextProvider.h"

namespace {

TEST(TextProvider, TextsByIdFromTheDtmThenTheBuiltInTable)
{
    testsupport::ComApartment com;
    CComPtr<fake::CFakeDtm> dtm = fake::CFakeDtm::Create();
    dtm->texts[L"UI_TEXT_0"] = L"Verbunden";
    CTextProvider texts;
    texts.SetBaseServices(dtm);
    EXPECT_EQ(_bstr_t(L"Verbunden"), texts.GetTextById(0));
    EXPECT_EQ(_bstr_t(L"Numeric value must be within {min} and {max}"), texts.GetTextById(20));
    EXPECT_EQ(_bstr_t(L"##UI_TEXT_2"), texts.GetTextById(2)) << "2 and 12 have no English text";
    EXPECT_EQ(_bstr_t(L"##UI_TEXT_12"), texts.GetTextById(12));
    EXPECT_EQ(_bstr_t(L"##Unknown"), texts.GetTextByKey(L"Unknown"));

    CTextProvider alone;
    EXPECT_EQ(_bstr_t(L"Connected"), alone.GetTextById(0)) << "no services: the table";
    EXPECT_EQ(_bstr_t(L"##key"), alone.GetTextByKey(L"key"));
    EXPECT_EQ(_bstr_t(L"label"), alone.TranslateLabel(L"label"));
}

TEST(TextProvider, AFailedTextCallIsNoTranslation)
{
    testsupport::ComApartment com;
    CComPtr<fake::CFakeDtm> dtm = fake::CFakeDtm::Create();
    dtm->textResult = E_FAIL;
    CTextProvider texts;
    texts.SetBaseServices(dtm);
    EXPECT_EQ(_bstr_t(L"Connected"), texts.GetTextById(0)) << "not an empty text counted as translated";
    EXPECT_EQ(_bstr_t(L"Input is not a valid whole number"), texts.GetTextById(22));
    EXPECT_EQ(_bstr_t(L"##key"), texts.GetTextByKey(L"key"));
    EXPECT_EQ(_bstr_t(L"Tav II URX HART"), texts.TranslateLabel(L"Tav II URX HART"));
}

TEST(TextProvider, LabelsKeepTheirTextWhenTheDtmAnswersUntranslated)
{
    testsupport::ComApartment com;
    CComPtr<fake::CFakeDtm> dtm = fake::CFakeDtm::Create();
    dtm->texts[L"short"] = L"k";
    dtm->texts[L"hash"] = L"#";
    CTextProvider texts;
    texts.SetBaseServices(dtm);
    EXPECT_EQ(_bstr_t(L"Device"), texts.TranslateLabel(L"Device")) << "##Device is untranslated";
    EXPECT_EQ(_bstr_t(L"k"), texts.TranslateLabel(L"short")) << "a one-character answer is a translation";
    EXPECT_EQ(_bstr_t(L"#"), texts.TranslateLabel(L"hash"));
}

TEST(TextProvider, TheMakersExtendedServicesAreAskedInsteadOfTheBaseServices)
{
    testsupport::ComApartment com;
    CComPtr<fake::CFakeDtm> dtm = fake::CFakeDtm::Create();
    dtm->offerMakerServices = true;
    dtm->texts[L"UI_TEXT_1"] = L"Getrennt";
    CComPtr<IDTMExtendedServices> extended;
    ASSERT_EQ(S_OK, dtm->QueryInterface(IID_IDTMExtendedServices, extended.put_void()));
    CTextProvider texts;
    texts.SetExtendedServices(extended);
    EXPECT_EQ(_bstr_t(L"Getrennt"), texts.GetTextById(1));
    EXPECT_EQ(1, dtm->extendedTextCalls);
}

} // namespace
