#pragma once
// What a body under test throws, for the checks of its failures.
#include "foundation/BaseException.h"

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

// The CBaseException that body raises; the test fails when it raises nothing or anything else.
inline CBaseException CaughtBaseException(const std::function<void()>& body)
{
    try {
        body();
    } catch (const CBaseException& e) {
        return e;
    } catch (...) {
        ADD_FAILURE() << "another exception than CBaseException";
        return CBaseException();
    }
    ADD_FAILURE() << "no exception";
    return CBaseException();
}

// The error code of the CBaseException that body raises: 0 when it raises nothing, 0xFFFF for any
// other exception.
inline unsigned short ErrorCodeOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const CBaseException& e) {
        return e.GetErrorCode();
    } catch (...) {
        return 0xFFFF;
    }
    return 0;
}

} // namespace testsupport
