#include "device/PressureUnit.h"

#include <string>

namespace {

const PressureUnit kPressureUnits[] = {
    // code, decimals, resolution, autotune supply
    {6, 1, 0.005f, 30.0f},      // psi
    {7, 3, 0.00034475f, 2.0f},  // bar
    {12, 0, 0.034475f, 200.0f}, // kPa
};

} // namespace

const PressureUnit* FindPressureUnit(uint32_t code)
{
    for (const PressureUnit& unit : kPressureUnits) {
        if (unit.code == code)
            return &unit;
    }
    return nullptr;
}

const PressureUnit* FindPressureUnit(const _bstr_t& codeText)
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
