#include "platform/com/HResultFromException.h"

#include <comdef.h>

#include <new>

HRESULT HResultFromCaughtException() noexcept
{
    try {
        throw;
    } catch (const _com_error& e) {
        return FAILED(e.Error()) ? e.Error() : E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
