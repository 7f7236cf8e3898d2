#pragma once
// The pressure units the device reports with HART command 3 (the reported pressure unit item
// holds the code as decimal text), tabled once for the DTM and its controls: the name the
// controls show, the decimals of the pressure texts, the pressure per psi, the pressure per raw
// count of the diagnostic samples, and the supply value that autotune sends. Header-only: both
// DLLs compile against it.
#include <comutil.h>

#include <cstdint>
#include <string>

struct PressureUnit {
    uint32_t code;
    const wchar_t* name;
    int decimals;
    float perPsi;
    float resolution;
    float autotuneSupply;
};

// HART pressure unit codes.
constexpr long kUnitPsi = 6;
constexpr long kUnitBar = 7;
constexpr long kUnitKpa = 12;

constexpr PressureUnit kPressureUnits[] = {
    // code, name, decimals, per psi, resolution, autotune supply
    {kUnitPsi, L"psi", 1, 1.0f, 0.005f, 30.0f},
    {kUnitBar, L"bar", 3, 0.06895f, 0.00034475f, 2.0f},
    {kUnitKpa, L"kpa", 0, 6.895f, 0.034475f, 200.0f},
};

// The unit of a HART unit code; null for one the device class does not know.
inline const PressureUnit* FindPressureUnit(uint32_t code)
{
    for (const PressureUnit& unit : kPressureUnits) {
        if (unit.code == code)
            return &unit;
    }
    return nullptr;
}

// The unit of a code text as the pressure unit items hold it; only the exact decimal text names a unit.
inline const PressureUnit* FindPressureUnit(const _bstr_t& codeText)
{
    const wchar_t* text = codeText;
    if (!text)
        return nullptr;
    for (const PressureUnit& unit : kPressureUnits) {
        if (std::to_wstring(unit.code) == text)
            return &unit;
    }
    return nullptr;
}
