#pragma once
// What a loader applies to a freshly loaded document: the prefixes its queries are written with.
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

#include <comutil.h>

class INamespaceManager {
public:
    virtual ~INamespaceManager() = default;
    virtual void ApplyTo(CComPtr<IXMLDOMDocument2> document) = 0;
    virtual void AddNamespace(_bstr_t prefix, _bstr_t uri) = 0;
};
