/*
 * Hands out numeric ids from one process-wide counter without a lock, and formats new GUIDs as
 * text.
 */
#include "foundation/IdGenerator.h"

#include "foundation/Logger.h"
#include "foundation/SourceLocation.h"

#include <rpc.h>

namespace {

volatile LONG g_idCounter = 1;

} // namespace

unsigned long CIdGenerator::GetId()
{
    for (;;) {
        const LONG current = g_idCounter;
        const bool wraps = static_cast<unsigned long>(current) == 0xFFFFFFFFul;
        const LONG next = wraps ? 1 : static_cast<LONG>(static_cast<unsigned long>(current) + 1);
        // Succeeds only if the counter still holds the value read; otherwise another thread took
        // that id and the loop starts over. From 0xFFFFFFFE the id is 0xFFFFFFFF, and the one
        // after it is 1, so 0 is not handed out.
        if (InterlockedCompareExchange(&g_idCounter, next, current) == current) {
            if (wraps)
                GetLogger()->Log(LOG_LEVEL_WARNING, _bstr_t(L""), CODE_SITE(L"CIdGenerator::GetId"),
                                 _bstr_t(L"Id overflow -> 0"), _bstr_t(L""));
            return static_cast<unsigned long>(next);
        }
    }
}

_bstr_t CIdGenerator::NewGuidString()
{
    UUID uuid;
    const RPC_STATUS status = UuidCreate(&uuid);
    // An id that is unique only on this machine is accepted too.
    if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY)
        return L"";
    RPC_WSTR text = nullptr;
    if (UuidToStringW(&uuid, &text) != RPC_S_OK || !text)
        return L"";
    const _bstr_t result(reinterpret_cast<const wchar_t*>(text));
    // The text belongs to the RPC runtime and is freed once the result holds its copy.
    RpcStringFreeW(&text);
    return result;
}

void CIdGenerator::SetCounter(unsigned long value)
{
    InterlockedExchange(&g_idCounter, static_cast<LONG>(value));
}
