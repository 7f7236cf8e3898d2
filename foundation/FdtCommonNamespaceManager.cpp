/*
 * Builds the selection namespace text once, in the constructor, from a fixed table of prefixes,
 * and applies that same text to each document given to ApplyTo. Adding a namespace has no effect,
 * so the text does not change after construction.
 */
#include "foundation/FdtCommonNamespaceManager.h"

#include "foundation/NamespaceManager.h"

namespace {

struct PrefixRow {
    const wchar_t* prefix;
    const wchar_t* uri;
};

// Several prefixes name one schema, so that queries may use any of the names found in use.
const PrefixRow kFdtPrefixes[] = {
    {L"fdt", L"x-schema:FDTDataTypesSchema.xml"},
    {L"dtmInfo", L"x-schema:DTMInformationSchema.xml"},
    {L"fdtvers", L"x-schema:DTMInformationSchema.xml"},
    {L"dtminfo", L"x-schema:DTMInformationSchema.xml"},
    {L"fdtinfo", L"x-schema:DTMInformationSchema.xml"},
    {L"appId", L"x-schema:FDTApplicationIdSchema.xml"},
    {L"fdtappid", L"x-schema:FDTApplicationIdSchema.xml"},
    {L"func", L"x-schema:DTMFunctionsSchema.xml"},
    {L"ops", L"x-schema:FDTOperationPhaseSchema.xml"},
};

CFdtCommonNamespaceManager g_fdtCommonNamespaceManager;

} // namespace

CFdtCommonNamespaceManager::CFdtCommonNamespaceManager() : m_text(L"")
{
    for (const PrefixRow& row : kFdtPrefixes)
        m_text += CNamespaceManager::FormatEntry(row.prefix, row.uri);
}

void CFdtCommonNamespaceManager::ApplyTo(CComPtr<IXMLDOMDocument2> document)
{
    // Queries on the document may then use any prefix of the table: dtmInfo and fdtinfo, for
    // instance, select the same elements, since both stand for DTMInformationSchema.xml.
    CNamespaceManager::ApplySelectionNamespaces(document, m_text);
}

void CFdtCommonNamespaceManager::AddNamespace(_bstr_t, _bstr_t) {}

CFdtCommonNamespaceManager* GetFdtCommonNamespaceManager()
{
    return &g_fdtCommonNamespaceManager;
}
