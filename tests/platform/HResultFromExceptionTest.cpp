// The one conversion of a caught exception into a COM method's HRESULT.
#include "platform/com/HResultFromException.h"

#include <gtest/gtest.h>

#include <comdef.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

HRESULT Converted(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return HResultFromCaughtException();
    }
    return S_OK;
}

TEST(HResultFromCaughtException, AlwaysAFailureCode)
{
    const struct {
        const char* name;
        std::function<void()> thrower;
        HRESULT expected;
    } cases[] = {
        {"failed _com_error", [] { throw _com_error(E_ACCESSDENIED); }, E_ACCESSDENIED},
        {"_com_error with S_FALSE", [] { throw _com_error(S_FALSE); }, E_FAIL},
        {"_com_error with S_OK", [] { throw _com_error(S_OK); }, E_FAIL},
        {"bad_alloc", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"std::exception", [] { throw std::runtime_error("x"); }, E_FAIL},
        {"anything else", [] { throw 7; }, E_FAIL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Converted(c.thrower)) << c.name;
}

} // namespace
