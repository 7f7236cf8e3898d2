// The value checks of the XDR data types that our schemas use.
#include "platform/xmlschema/XdrDataTypes.h"

#include <gtest/gtest.h>

namespace {

struct ValueCase {
    const wchar_t* type;
    const wchar_t* value;
    bool valid;
};

const ValueCase kCases[] = {
    {L"string", L"", true},
    {L"string", L" any text ", true},
    {L"number", L"-1.5e3", true},
    {L"number", L".5", true},
    {L"number", L"1.", true},
    {L"number", L"1e", false},
    {L"number", L"", false},
    {L"number", L"1.2.1", false},
    {L"int", L"-42", true},
    {L"int", L"4.2", false},
    {L"i1", L"-128", true},
    {L"i1", L"128", false},
    {L"i2", L"32767", true},
    {L"i4", L"-2147483649", false},
    {L"ui1", L"255", true},
    {L"ui1", L"256", false},
    {L"ui1", L"-1", false},
    {L"ui1", L" 1", false},
    {L"ui2", L"65535", true},
    {L"ui4", L"4294967295", true},
    {L"ui4", L"4294967296", false},
    {L"ui8", L"99999999999999999999", false},
    {L"r4", L"3.5e38", false},
    {L"r8", L"3.5e38", true},
    {L"fixed.14.4", L"12.3456", true},
    {L"fixed.14.4", L"12.34567", false},
    {L"boolean", L"0", true},
    {L"boolean", L"1", true},
    {L"boolean", L"true", false},
    {L"char", L"x", true},
    {L"char", L"xy", false},
    {L"id", L"_a1.b-c", true},
    {L"id", L"1a", false},
    {L"idref", L"a b", false},
    {L"idrefs", L"a b", true},
    {L"idrefs", L"", false},
    {L"nmtoken", L"1a", true},
    {L"uuid", L"036D1498-387B-11D4-86E1-00E0987270B9", true},
    {L"uuid", L"036d1498387b11d486e100e0987270b9", true},
    {L"uuid", L"{036D1498-387B-11D4-86E1-00E0987270B9}", false},
    {L"uuid", L"036D1498-387B-11D4-86E1-00E0987270B", false},
    {L"bin.hex", L"0aFF", true},
    {L"bin.hex", L"0aF", false},
    {L"bin.base64", L"QUJD", true},
    {L"bin.base64", L"QUJ", false},
    {L"date", L"2024-02-29", true},
    {L"date", L"2024-13-01", false},
    {L"date", L"24-01-01", false},
    {L"dateTime", L"2024-01-31T23:59:59.5", true},
    {L"dateTime", L"2024-01-31T23:59:59Z", false},
    {L"dateTime.tz", L"2024-01-31T23:59:59+01:00", true},
    {L"time", L"08:30", true},
    {L"time", L"24:00", false},
    {L"time.tz", L"08:30:00Z", true},
};

TEST(XdrDataTypes, ValuesAreCheckedByTheirType)
{
    for (const ValueCase& c : kCases) {
        XdrDataType type;
        type.name = c.type;
        EXPECT_EQ(c.valid, CXdrDataTypes::IsValidValue(type, c.value)) << c.type << " '" << c.value << "'";
    }
}

TEST(XdrDataTypes, EnumerationAcceptsOnlyItsValues)
{
    XdrDataType type;
    type.name = L"enumeration";
    type.values = CXdrDataTypes::SplitList(L"  default validModified\tallDataLoaded ");
    ASSERT_EQ(3u, type.values.size());
    EXPECT_TRUE(CXdrDataTypes::IsValidValue(type, L"validModified"));
    EXPECT_FALSE(CXdrDataTypes::IsValidValue(type, L"ValidModified"));
    EXPECT_FALSE(CXdrDataTypes::IsValidValue(type, L""));
}

TEST(XdrDataTypes, NoTypeAcceptsEverythingAndUnknownNamesAreKnownAsSuch)
{
    EXPECT_TRUE(CXdrDataTypes::IsValidValue(XdrDataType(), L"anything"));
    EXPECT_TRUE(CXdrDataTypes::IsKnown(L"ui4"));
    EXPECT_FALSE(CXdrDataTypes::IsKnown(L"ui16"));
}

} // namespace
