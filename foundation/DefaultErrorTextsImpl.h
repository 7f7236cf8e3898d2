/*
 * Error texts are held in a map keyed by the 16-bit code, and one accessor hands out the object
 * that owns it.
 */
#pragma once
#include "foundation/DefaultErrorTexts.h"

#include <map>

class CDefaultErrorTextsImpl : public CDefaultErrorTexts {
public:
    CDefaultErrorTextsImpl();

    void SetText(unsigned short code, const _bstr_t& text) override;
    // "_not_found_" for a code without an entry.
    _bstr_t GetText(unsigned short code) const override;

private:
    std::map<unsigned short, _bstr_t> m_texts;
};

CDefaultErrorTextsImpl* GetDefaultErrorTexts();
