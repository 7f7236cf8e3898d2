// CStringObject: the change-tracked text of the data set.
#include <gtest/gtest.h>

#include "foundation/StringObject.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class StringObjectTest : public ::testing::Test {
protected:
    static std::wstring Text(const _bstr_t& text)
    {
        const wchar_t* chars = text;
        return chars ? std::wstring(chars, text.length()) : std::wstring();
    }

    testsupport::ComApartment m_apartment;
    CStringObject m_object;
};

} // namespace

TEST_F(StringObjectTest, NewObjectIsEmptyAndModified)
{
    EXPECT_EQ(L"", Text(m_object.GetValue()));
    EXPECT_NE(nullptr, static_cast<const wchar_t*>(m_object.GetValue()));
    EXPECT_TRUE(m_object.IsModified());
}

TEST_F(StringObjectTest, OnlyADifferentTextMarksModified)
{
    m_object.SetValue(L"12.5");
    m_object.ClearModified();
    m_object.SetValue(L"12.5");
    EXPECT_FALSE(m_object.IsModified());
    m_object.SetValue(L"12.50");
    EXPECT_TRUE(m_object.IsModified());
    m_object.ClearModified();
    m_object.SetValue(L"12.5");
    EXPECT_TRUE(m_object.IsModified());
    EXPECT_EQ(L"12.5", Text(m_object.GetValue()));
}

TEST_F(StringObjectTest, CaseAndEmbeddedZerosCount)
{
    m_object.SetValue(L"abc");
    m_object.ClearModified();
    m_object.SetValue(L"ABC");
    EXPECT_TRUE(m_object.IsModified());
    m_object.ClearModified();
    const _bstr_t withZero(SysAllocStringLen(L"ABC\0d", 5), false);
    m_object.SetValue(withZero);
    EXPECT_TRUE(m_object.IsModified());
    EXPECT_EQ(5u, m_object.GetValue().length());
}

TEST_F(StringObjectTest, WriteToXmlIsTheRawValue)
{
    m_object.SetValue(L"<b>&amp;</b>");
    EXPECT_EQ(L"<b>&amp;</b>", Text(m_object.WriteToXML()));
}

TEST_F(StringObjectTest, LoadFromXmlTakesTheElementTextOrTheWholeText)
{
    const struct {
        const wchar_t* input;
        const wchar_t* value;
    } cases[] = {
        {L"12.5", L"12.5"},
        {L"<StringObject>x</StringObject>", L"x"},
        {L"<Data><StringObject>in<b>ne</b>r</StringObject></Data>", L"inner"},
        {L"<Other>y</Other>", L"<Other>y</Other>"},
        {L"<StringObject>unclosed", L"<StringObject>unclosed"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        CStringObject object;
        object.LoadFromXML(c.input);
        EXPECT_EQ(c.value, Text(object.GetValue())) << c.input;
        EXPECT_FALSE(object.IsModified()) << c.input;
    }
}

TEST_F(StringObjectTest, ValueIsACopy)
{
    m_object.SetValue(L"first");
    _bstr_t value = m_object.GetValue();
    m_object.SetValue(L"second");
    EXPECT_EQ(L"first", Text(value));
}

TEST_F(StringObjectTest, ReadersOnOtherThreadsSeeOneWholeValueOrTheOther)
{
    const std::wstring first(4000, L'a');
    const std::wstring second(4000, L'b');
    m_object.SetValue(first.c_str());
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                const std::wstring seen = Text(m_object.GetValue());
                if (seen != first && seen != second)
                    ++torn;
            }
        });
    for (int i = 0; i < 20000; ++i)
        m_object.SetValue((i % 2 ? first : second).c_str());
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, torn.load());
}
