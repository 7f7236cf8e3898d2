#include "foundation/NullNamespaceManager.h"

namespace {

CNullNamespaceManager g_nullNamespaceManager;

} // namespace

void CNullNamespaceManager::ApplyTo(CComPtr<IXMLDOMDocument2>) {}

void CNullNamespaceManager::AddNamespace(_bstr_t, _bstr_t) {}

CNullNamespaceManager* GetNullNamespaceManager()
{
    return &g_nullNamespaceManager;
}
