#pragma once
// Runs a clean-up when the scope ends, on the normal path and while an exception leaves it, so
// that a clean-up is written once instead of once per path. The clean-up must not throw.
#include <utility>

template <class Cleanup>
class CScopeGuard {
public:
    explicit CScopeGuard(Cleanup cleanup) : m_cleanup(std::move(cleanup)) {}
    ~CScopeGuard()
    {
        if (m_armed)
            m_cleanup();
    }
    CScopeGuard(const CScopeGuard&) = delete;
    CScopeGuard& operator=(const CScopeGuard&) = delete;

    // The work succeeded: nothing is to be undone.
    void Dismiss() noexcept { m_armed = false; }

private:
    Cleanup m_cleanup;
    bool m_armed = true;
};
