#pragma once
// A manager filled by its owner, one prefix at a time.
#include "foundation/INamespaceManager.h"

class CNamespaceManager : public INamespaceManager {
public:
    CNamespaceManager();

    // Sets the document's "SelectionNamespaces" to the collected text, unless it is empty.
    void ApplyTo(CComPtr<IXMLDOMDocument2> document) override;
    // Appends "xmlns:prefix='uri' ".
    void AddNamespace(_bstr_t prefix, _bstr_t uri) override;

    _bstr_t GetText() const { return m_text; }

    // The shared behaviour of the managers that hold a text.
    static void ApplySelectionNamespaces(IXMLDOMDocument2* document, const _bstr_t& text);
    static _bstr_t FormatEntry(const _bstr_t& prefix, const _bstr_t& uri);

private:
    _bstr_t m_text;
};
