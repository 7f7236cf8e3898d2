#pragma once
// An owned BSTR for code that answers HRESULTs and must not throw (where _bstr_t would):
// out-parameters of COM getters, and results handed on to a caller with Release. It stands in the
// COM layer so that the schema layer, below foundation, owns its BSTRs the same way.
#include <windows.h>
#include <oleauto.h>

class CUniqueBstr {
public:
    CUniqueBstr() noexcept = default;
    explicit CUniqueBstr(BSTR text) noexcept : m_text(text) {}
    ~CUniqueBstr() { Reset(); }

    CUniqueBstr(CUniqueBstr&& other) noexcept : m_text(other.Release()) {}
    CUniqueBstr& operator=(CUniqueBstr&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    CUniqueBstr(const CUniqueBstr&) = delete;
    CUniqueBstr& operator=(const CUniqueBstr&) = delete;

    BSTR Get() const noexcept { return m_text; }
    explicit operator bool() const noexcept { return m_text != nullptr; }

    BSTR Release() noexcept
    {
        BSTR text = m_text;
        m_text = nullptr;
        return text;
    }

    void Reset(BSTR text = nullptr) noexcept
    {
        BSTR old = m_text;
        m_text = text;
        SysFreeString(old);
    }

    // For an out-parameter: frees what it held and hands out the address of the empty slot.
    BSTR* Put() noexcept
    {
        Reset();
        return &m_text;
    }

private:
    BSTR m_text = nullptr;
};
