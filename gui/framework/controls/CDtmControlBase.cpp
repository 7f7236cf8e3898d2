#include "gui/framework/controls/CDtmControlBase.h"

#include <comdef.h>

#include <string>

#include "foundation/Conversions.h"
#include "foundation/XMLUtilities.h"
#include "gui/framework/IApplicationView.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/IconCache.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ThrowIfFailed.h"

void SetWindowTextFromBstr(HWND window, const _bstr_t& text)
{
    if (!::IsWindow(window))
        return;
    ::SetWindowTextW(window, text.length() ? static_cast<const wchar_t*>(text) : nullptr);
}

_bstr_t GetWindowTextAsBstr(HWND window)
{
    if (!::IsWindow(window))
        return _bstr_t(L"");
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0)
        return _bstr_t(L"");
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    const int read = ::GetWindowTextW(window, &buffer[0], length + 1);
    buffer.resize(read > 0 ? static_cast<size_t>(read) : 0);
    return _bstr_t(buffer.c_str());
}

bool ReadNodeValue(IXMLDOMNode* node, const wchar_t* xpath, _bstr_t& text)
{
    std::optional<_bstr_t> found;
    if (node)
        found = FindNodeText(node, _bstr_t(xpath), ElementRead::Content);
    if (found)
        text = *found;
    return found.has_value();
}

bool ReadEnabledFlag(IXMLDOMNode* node, const wchar_t* xpath)
{
    _bstr_t text;
    if (!ReadNodeValue(node, xpath, text))
        return true;
    return CConversions::string_to_bool(text);
}

void ShowStateIcon(HWND iconWindow, int icon)
{
    if (!::IsWindow(iconWindow))
        return;
    ::SendMessageW(iconWindow, STM_SETICON, reinterpret_cast<WPARAM>(GetCachedIcon(icon)), 0);
}

CDtmControlBase::CDtmControlBase(long controlId, IApplicationView* view, IUIController* controller)
    : m_view(view), m_controller(controller), m_controlId(controlId)
{
}

void CDtmControlBase::SetSemanticError(const _bstr_t& text)
{
    m_semanticError = true;
    m_semanticErrorText = static_cast<const wchar_t*>(text) ? text : _bstr_t(L"");
}

void CDtmControlBase::ClearSemanticError()
{
    m_semanticError = false;
    m_semanticErrorText = L"";
}

bool CDtmControlBase::EditAllowed() const { return m_controller && m_controller->IsEditAllowed(); }

void CDtmControlBase::ReadTag(IXMLDOMNode* node)
{
    _bstr_t text;
    if (ReadNodeValue(node, L"./@tag", text))
        m_tag = text;
}

void CDtmControlBase::ReadModified(IXMLDOMNode* node)
{
    _bstr_t text;
    m_modified = ReadNodeValue(node, L"./@modified", text) && text == _bstr_t(L"1");
}

void CDtmControlBase::ReadAvailable(IXMLDOMNode* node)
{
    _bstr_t text;
    m_available = !(ReadNodeValue(node, L"./@available", text) && text == _bstr_t(L"0"));
}

void CDtmControlBase::ReadTooltip(IXMLDOMNode* node, HWND window)
{
    _bstr_t text;
    if (!m_view || !ReadNodeValue(node, L"./@tooltip", text))
        return;
    if (text.length())
        m_view->AddTooltip(window, text);
    else
        m_view->RemoveTooltip(window);
}

void CDtmControlBase::ReadSemanticError(IXMLDOMNode* node, const wchar_t* xpath)
{
    _bstr_t text;
    if (ReadNodeValue(node, xpath, text))
        SetSemanticError(text);
    else
        ClearSemanticError();
}

void CDtmControlBase::ReadEnabled(IXMLDOMNode* node) { m_enabled = ReadEnabledFlag(node, L"./@enabled"); }

void CDtmControlBase::ReadModeUi(IXMLDOMNode* node)
{
    _bstr_t text;
    if (ReadNodeValue(node, L"./@modeui", text) && !CConversions::string_to_bool(text))
        m_modeui = false;
}

void CDtmControlBase::SetIconTooltip(HWND iconWindow, const _bstr_t& text)
{
    if (!m_view || !::IsWindow(iconWindow))
        return;
    if (text.length())
        m_view->AddTooltip(iconWindow, text);
    else
        m_view->RemoveTooltip(iconWindow);
}
