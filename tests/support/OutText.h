#pragma once
// An out BSTR of a call under test, freed with the holder.
#include "tests/support/Texts.h"

namespace testsupport {

class OutText {
public:
    OutText() = default;
    ~OutText() { SysFreeString(m_text); }
    OutText(const OutText&) = delete;
    OutText& operator=(const OutText&) = delete;
    // The address for the call; a text held from an earlier call is freed first.
    BSTR* operator&()
    {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    BSTR Get() const { return m_text; }
    bool IsNull() const { return m_text == nullptr; }
    std::wstring Str() const { return Text(m_text); }

private:
    BSTR m_text = nullptr;
};

} // namespace testsupport
