#pragma once
// Threads that run a member function of an object. The object and the member function travel in
// a small heap record that the new thread frees before it runs the function; the function's
// result (0 for a void function) is the thread's exit code.
#include "foundation/CatchConvention.h"

#include <windows.h>
#include <process.h>

#include <new>
#include <type_traits>

template <class T, class R>
struct ThreadStartRecord {
    T* object;
    R (T::*function)();
};

template <class T, class R>
unsigned __stdcall ThreadStartTrampoline(void* argument)
{
    ThreadStartRecord<T, R>* record = static_cast<ThreadStartRecord<T, R>*>(argument);
    T* const object = record->object;
    R (T::*const function)() = record->function;
    delete record;
    unsigned exitCode = 0;
    // Nothing may unwind out of a thread's first frame.
    CatchAndLog(CODE_SITE(L"ThreadStartTrampoline"), [&] {
        if constexpr (std::is_void<R>::value)
            (object->*function)();
        else
            exitCode = static_cast<unsigned>((object->*function)());
    });
    return exitCode;
}

// Starts a thread (default security and stack, running at once) that runs function on object.
// Returns its handle, or null when it could not be started; threadId, when given, receives its id.
template <class T, class R>
HANDLE StartMemberThread(T* object, R (T::*function)(), DWORD* threadId = nullptr)
{
    if (threadId)
        *threadId = 0;
    ThreadStartRecord<T, R>* record = new (std::nothrow) ThreadStartRecord<T, R>{object, function};
    if (!record)
        return nullptr;
    unsigned id = 0;
    const uintptr_t thread = _beginthreadex(nullptr, 0, &ThreadStartTrampoline<T, R>, record, 0, &id);
    if (!thread) {
        delete record;
        return nullptr;
    }
    if (threadId)
        *threadId = id;
    return reinterpret_cast<HANDLE>(thread);
}

// The thread body of the worker queue and the progress ticker: its result is the exit code.
template <class T>
HANDLE StartThreadOnObject(T* object, unsigned (T::*function)(), DWORD* threadId = nullptr)
{
    return StartMemberThread(object, function, threadId);
}
