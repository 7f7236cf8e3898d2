#include "gui/framework/UIHelpers.h"

#include <cwchar>
#include <iomanip>
#include <sstream>
#include <string>

#include "foundation/Conversions.h"
#include "foundation/XMLUtilities.h"
#include "gui/framework/hosting/GuiModule.h"
#include "platform/com/ThrowIfFailed.h"

namespace {

std::wstring Text(const _bstr_t& text)
{
    const wchar_t* chars = static_cast<const wchar_t*>(text);
    return chars ? std::wstring(chars, text.length()) : std::wstring();
}

} // namespace

_bstr_t LoadXmlResource(UINT id)
{
    HINSTANCE module = GuiModule();
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), L"XML");
    if (!found)
        return _bstr_t(L"");
    HGLOBAL loaded = ::LoadResource(module, found);
    const DWORD size = ::SizeofResource(module, found);
    const char* bytes = loaded ? static_cast<const char*>(::LockResource(loaded)) : nullptr;
    if (!bytes)
        return _bstr_t(L"");
    std::string copy(bytes, size);
    const int length = ::MultiByteToWideChar(CP_ACP, 0, copy.c_str(), static_cast<int>(copy.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (length > 0)
        ::MultiByteToWideChar(CP_ACP, 0, copy.c_str(), static_cast<int>(copy.size()), &wide[0], length);
    return _bstr_t(wide.c_str());
}

CComPtr<IXMLDOMDocument2> LoadXmlDocument(const _bstr_t& xml)
{
    CComPtr<IXMLDOMDocument2> document;
    if (FAILED(document.CoCreateInstance(CLSID_DOMDocument30, nullptr, CLSCTX_INPROC_SERVER)) || !document)
        return nullptr;
    ThrowIfFailed(document->put_validateOnParse(VARIANT_FALSE));
    ThrowIfFailed(document->put_resolveExternals(VARIANT_FALSE));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (FAILED(document->loadXML(xml, &loaded)) || loaded != VARIANT_TRUE)
        return nullptr;
    return document;
}

_bstr_t GetNodeText(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& defaultText)
{
    return node ? FindNodeText(node, xpath, ElementRead::Content).value_or(defaultText) : defaultText;
}

_bstr_t ReadRegistryString(HKEY root, const _bstr_t& subKey, const _bstr_t& valueName)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return _bstr_t(L"");
    wchar_t buffer[255] = {};
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    const LONG read = ::RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return _bstr_t(L"");
    // The value need not end in a NUL: the buffer's last place is kept for it.
    const size_t chars = size / sizeof(wchar_t);
    if (chars >= 255 && buffer[254] != L'\0')
        return _bstr_t(L"");
    buffer[chars < 255 ? chars : 254] = L'\0';
    return _bstr_t(buffer);
}

_bstr_t FormatDouble(double value, int decimals)
{
    std::wostringstream stream;
    stream << std::fixed << std::setprecision(decimals < 0 ? 0 : decimals) << value;
    return _bstr_t(stream.str().c_str());
}

_bstr_t GetPressureUnitName(long unit)
{
    const PressureUnit* found = FindPressureUnit(static_cast<uint32_t>(unit));
    return _bstr_t(found ? found->name : L"psi");
}

int GetPressureDecimals(long unit)
{
    const PressureUnit* found = FindPressureUnit(static_cast<uint32_t>(unit));
    return found ? found->decimals : 0;
}

float ConvertPressure(float value, long fromUnit, long toUnit)
{
    // An unknown unit counts as psi.
    const PressureUnit* from = FindPressureUnit(static_cast<uint32_t>(fromUnit));
    const PressureUnit* to = FindPressureUnit(static_cast<uint32_t>(toUnit));
    const float psi = from && from->code != kUnitPsi ? value / from->perPsi : value;
    if (!to || to->code == kUnitPsi)
        return psi;
    // Psi is rounded on the way to another unit, as the device shows it.
    const float rounded = static_cast<float>(CConversions::string_to_double(FormatDouble(psi, 1)));
    return rounded * to->perPsi;
}

_bstr_t GetRequiredModeName(long modeMask)
{
    switch (modeMask) {
    case 1:
        return _bstr_t(L"Setup");
    case 2:
        return _bstr_t(L"Manual");
    case 4:
        return _bstr_t(L"Normal");
    default:
        return _bstr_t(L"");
    }
}

_bstr_t GetLocaleDateTimeFormat()
{
    _bstr_t result(L"yyyy-MM-dd HH:mm");
    wchar_t date[128] = {};
    wchar_t time[64] = {};
    wchar_t separator[16] = {};
    if (!::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, date, 128) ||
        !::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, time, 64) ||
        !::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, separator, 16))
        return result;
    std::wstring seconds = std::wstring(separator) + L"ss";
    if (seconds.size() > 8)
        return result;
    std::wstring candidate = std::wstring(date) + L"  " + time;
    const size_t at = candidate.find(seconds);
    if (at == std::wstring::npos)
        return result;
    candidate.erase(at, seconds.size());
    return _bstr_t(candidate.c_str());
}

_bstr_t MidText(const _bstr_t& text, unsigned start, unsigned count)
{
    const std::wstring whole = Text(text);
    if (whole.size() < static_cast<size_t>(start) + count)
        return _bstr_t(L"");
    return _bstr_t(whole.substr(start, count).c_str());
}

_bstr_t TrimTrailingBlanks(const _bstr_t& text)
{
    std::wstring whole = Text(text);
    const size_t last = whole.find_last_not_of(L' ');
    if (last == std::wstring::npos)
        return _bstr_t(L"");
    return _bstr_t(whole.substr(0, last + 1).c_str());
}

void SplitAtAnyOf(const _bstr_t& text, std::vector<_bstr_t>& out, const _bstr_t& delimiters)
{
    const std::wstring whole = Text(text);
    const std::wstring any = Text(delimiters);
    size_t start = 0;
    for (;;) {
        const size_t at = whole.find_first_of(any, start);
        if (at == std::wstring::npos)
            break;
        // Leading and doubled delimiters give no empty pieces.
        if (at != start)
            out.push_back(_bstr_t(whole.substr(start, at - start).c_str()));
        start = at + 1;
    }
    out.push_back(_bstr_t(whole.substr(start).c_str()));
}

void SplitAtString(const _bstr_t& text, std::vector<_bstr_t>& out, const _bstr_t& delimiter)
{
    const std::wstring whole = Text(text);
    const std::wstring between = Text(delimiter);
    if (between.empty())
        return;
    size_t start = 0;
    for (;;) {
        const size_t at = whole.find(between, start);
        if (at == std::wstring::npos)
            break;
        if (at != start)
            out.push_back(_bstr_t(whole.substr(start, at - start).c_str()));
        start = at + between.size();
    }
    if (start < whole.size())
        out.push_back(_bstr_t(whole.substr(start).c_str()));
}
