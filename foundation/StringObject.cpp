/*
 * Keeps one text and its modified mark together under a lock. SetValue and LoadFromXML both
 * replace the text, but the first sets the mark and the second clears it. Writing leaves the mark
 * alone, so a caller that has saved the text must call ClearModified itself.
 */
#include "foundation/StringObject.h"

#include "foundation/AutoLock.h"
#include "foundation/NullNamespaceManager.h"
#include "foundation/XMLLoader.h"
#include "platform/com/ComPtr.h"

#include <cwchar>

namespace {

bool SameText(const _bstr_t& a, const _bstr_t& b)
{
    const unsigned int length = a.length();
    if (length != b.length())
        return false;
    // The length test comes first because a null _bstr_t has length 0 and would give wmemcmp a
    // null pointer.
    return length == 0 || wmemcmp(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b), length) == 0;
}

} // namespace

// A new object counts as modified until it is loaded or its mark is cleared.
CStringObject::CStringObject() : m_value(L""), m_modified(true)
{
}

CStringObject::~CStringObject() = default;

_bstr_t CStringObject::GetValue() const
{
    // A copy of its own, taken under the lock that SetValue assigns under.
    CAutoLock lock(&m_lock);
    BSTR copy = m_value.copy();
    return copy ? _bstr_t(copy, false) : _bstr_t(L"");
}

void CStringObject::SetValue(const _bstr_t& text)
{
    CAutoLock lock(&m_lock);
    // Comparing and assigning under one lock keeps another thread from changing the value in
    // between.
    if (SameText(text, m_value))
        return;
    m_value = text;
    m_modified = true;
}

void CStringObject::LoadFromXML(const _bstr_t& text)
{
    // Starts as the raw text, so it remains the result when parsing throws, no element matches or
    // its text can't be read.
    _bstr_t value = text;
    try {
        CComPtr<IXMLDOMDocument2> document;
        GetXMLLoader()->LoadFromString(document, text, false, GetNullNamespaceManager());
        CComPtr<IXMLDOMNode> element;
        if (SUCCEEDED(document->selectSingleNode(_bstr_t(L"//StringObject"), element.put())) && element) {
            BSTR content = nullptr;
            if (SUCCEEDED(element->get_text(&content)))
                value = _bstr_t(content, false);
        }
    } catch (...) {
        // Not XML (a plain value such as 12.5): the text itself is the value.
    }
    // Taken only now, so that readers don't wait while the XML is parsed.
    CAutoLock lock(&m_lock);
    m_value = value;
    m_modified = false;
}

_bstr_t CStringObject::WriteToXML()
{
    return GetValue();
}

bool CStringObject::IsModified()
{
    CAutoLock lock(&m_lock);
    return m_modified;
}

void CStringObject::ClearModified()
{
    CAutoLock lock(&m_lock);
    m_modified = false;
}
