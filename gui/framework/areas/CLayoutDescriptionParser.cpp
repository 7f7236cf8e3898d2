#include "gui/framework/areas/CLayoutDescriptionParser.h"
#include "foundation/Conversions.h"

#include "gui/framework/areas/CNavigationEntry.h"
#include "gui/framework/areas/IAreas.h"
#include "gui/framework/IUIController.h"
#include "gui/framework/UIHelpers.h"

void CLayoutDescriptionParser::Init(HWND parent, IUIController* controller, INavigationArea* navigation,
                                    ITextResource* texts)
{
    m_parent = parent;
    m_controller = controller;
    m_navigation = navigation;
    m_texts = texts;
}

void CLayoutDescriptionParser::AddEntry(IXMLDOMNode* element, HTREEITEM parent)
{
    const _bstr_t label = GetNodeText(element, L"@label", L"");
    const long viewId = CConversions::leading_long(GetNodeText(element, L"@assignedApplicationViewId", L"0"));
    const _bstr_t tag = GetNodeText(element, L"@tag", L"");
    const long image = CConversions::leading_long(GetNodeText(element, L"@iconIndex", L"0"));
    CNavigationEntry* entry = m_navigation->AddEntry(viewId, image, label, parent, TVI_LAST);
    if (!entry)
        return;
    entry->m_tag = tag;
    CComPtr<IXMLDOMNodeList> children;
    if (FAILED(element->selectNodes(_bstr_t(L"./Entry"), children.put())) || !children)
        return;
    CComPtr<IXMLDOMNode> child;
    while (children->nextNode(child.put()) == S_OK && child)
        AddEntry(child, entry->m_item);
}

void CLayoutDescriptionParser::Parse(const _bstr_t& xml)
{
    if (!m_navigation)
        return;
    CComPtr<IXMLDOMDocument2> document = LoadXmlDocument(xml);
    if (!document)
        return;
    // The tree is its own window when the area exists; the selection is found through it.
    HWND tree = nullptr;
    for (HWND child = m_parent ? ::GetWindow(m_parent, GW_CHILD) : nullptr; child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        ::GetClassNameW(child, name, 32);
        if (lstrcmpiW(name, WC_TREEVIEWW) == 0) {
            tree = child;
            break;
        }
    }
    long selectedView = -1;
    if (tree)
        if (CNavigationEntry* selected = m_navigation->GetEntry(TreeView_GetSelection(tree)))
            selectedView = selected->m_viewId;

    bool built = false;
    CComPtr<IXMLDOMNodeList> entries;
    long count = 0;
    if (SUCCEEDED(document->selectNodes(_bstr_t(L"//NavigationArea/Entry"), entries.put())) && entries &&
        SUCCEEDED(entries->get_length(&count)) && count > 0) {
        m_navigation->Clear();
        CComPtr<IXMLDOMNode> entry;
        while (entries->nextNode(entry.put()) == S_OK && entry)
            AddEntry(entry, TVI_ROOT);
        built = true;
    }
    if (GetNodeText(document, L"//NavigationArea/@hide", L"0") == _bstr_t(L"1") && m_controller)
        m_controller->HideNavigation(true);
    if (!built || !tree)
        return;
    // The view that was selected keeps the selection; without one the root item takes it.
    if (selectedView != -1) {
        if (m_navigation->SelectView(selectedView))
            ::SetFocus(tree);
        return;
    }
    if (HTREEITEM root = TreeView_GetRoot(tree)) {
        TreeView_SelectItem(tree, root);
        ::SetFocus(tree);
    }
}
