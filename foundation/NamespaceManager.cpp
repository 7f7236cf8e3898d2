#include "foundation/NamespaceManager.h"

#include "foundation/StringUtilities.h"

namespace {

const wchar_t kEntryTemplate[] = L"xmlns:{0}='{1}' ";

} // namespace

CNamespaceManager::CNamespaceManager() : m_text(L"") {}

void CNamespaceManager::ApplyTo(CComPtr<IXMLDOMDocument2> document)
{
    ApplySelectionNamespaces(document, m_text);
}

void CNamespaceManager::AddNamespace(_bstr_t prefix, _bstr_t uri)
{
    m_text += FormatEntry(prefix, uri);
}

void CNamespaceManager::ApplySelectionNamespaces(IXMLDOMDocument2* document, const _bstr_t& text)
{
    if (!document || text.length() == 0)
        return;
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = text;
    // A refused text only leaves the document without prefixes; its queries then fail loudly.
    document->setProperty(_bstr_t(L"SelectionNamespaces"), value);
}

_bstr_t CNamespaceManager::FormatEntry(const _bstr_t& prefix, const _bstr_t& uri)
{
    const _bstr_t withPrefix = CStringUtilities::ReplaceFirst(_bstr_t(kEntryTemplate), L"{0}", prefix);
    return CStringUtilities::ReplaceFirst(withPrefix, L"{1}", uri);
}
