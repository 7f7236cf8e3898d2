#pragma once
// The manager that binds nothing: documents keep the prefixes their own text declares.
#include "foundation/INamespaceManager.h"

class CNullNamespaceManager : public INamespaceManager {
public:
    void ApplyTo(CComPtr<IXMLDOMDocument2> document) override;
    void AddNamespace(_bstr_t prefix, _bstr_t uri) override;
};

// The process-wide instance.
CNullNamespaceManager* GetNullNamespaceManager();
