#include <gtest/gtest.h>
#include <comdef.h>
#include "TestSupport.h"

TEST(Skeleton, BstrRoundTrip)
{
    testsupport::ComApartment com;
    _bstr_t text("abc");
    EXPECT_EQ(std::string(static_cast<const char*>(text)), "abc");
}
