#pragma once
// The manager with the fixed FDT prefixes that the DTM's documents are queried with.
#include "foundation/INamespaceManager.h"

class CFdtCommonNamespaceManager : public INamespaceManager {
public:
    CFdtCommonNamespaceManager();

    void ApplyTo(CComPtr<IXMLDOMDocument2> document) override;
    // The table is fixed: nothing is added.
    void AddNamespace(_bstr_t prefix, _bstr_t uri) override;

    _bstr_t GetText() const { return m_text; }

private:
    _bstr_t m_text;
};

// The process-wide instance.
CFdtCommonNamespaceManager* GetFdtCommonNamespaceManager();
