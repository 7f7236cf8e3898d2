#include "dtmbase/XMLTagFilterBase.h"

#include "dtmbase/IDTMStatus.h"
#include "foundation/CatchConvention.h"
#include "foundation/LogTag.h"
#include "foundation/Logger.h"
#include "foundation/SourceLocation.h"
#include "foundation/XMLUtilities.h"

namespace {

const wchar_t Quote[] = L"\"";

_bstr_t NodeName(IXMLDOMNode* node)
{
    BSTR name = nullptr;
    if (!node || FAILED(node->get_nodeName(&name)))
        return _bstr_t(L"");
    return _bstr_t(name, false);
}

} // namespace

_bstr_t CXMLTagFilterBase::GetTag()
{
    // The context of the filter's log entries, asked before their guards: it must not throw.
    return ReadLogTag([this] { return m_status ? m_status->GetTag() : _bstr_t(L""); }, L"");
}

void CXMLTagFilterBase::Log(int level, const CodeSite& site, const _bstr_t& text)
{
    GetLogger()->Log(level, GetTag(), site, text, _bstr_t(L""));
}

void CXMLTagFilterBase::RemoveXMLAttribute(IXMLDOMNode* node, const _bstr_t& attributeName,
                                           const _bstr_t& documentName, int level)
{
    CatchAndLog(GetTag(), CODE_SITE(L""), [&] {
        CXMLUtilities::RemoveXMLAttribute(node, attributeName);
        Log(level, CODE_SITE(L"CXMLTagFilterBase::RemoveXMLAttribute"),
            _bstr_t(L"Removed attribute ") + Quote + attributeName + Quote + L" from node " + Quote +
                NodeName(node) + Quote + L" in " + documentName);
    });
}

void CXMLTagFilterBase::RemoveXMLElement(IXMLDOMNode* node, const _bstr_t& documentName, int level)
{
    CatchAndLog(GetTag(), CODE_SITE(L""), [&] {
        const _bstr_t name = NodeName(node);
        CXMLUtilities::RemoveXMLElement(node);
        Log(level, CODE_SITE(L"CXMLTagFilterBase::RemoveXMLElement"),
            _bstr_t(L"Removed element ") + Quote + name + Quote + L" from " + documentName);
    });
}

void CXMLTagFilterBase::ReplaceXMLElement(IXMLDOMNode* oldNode, IXMLDOMNode* newNode, const _bstr_t& documentName,
                                          int level)
{
    CatchAndLog(GetTag(), CODE_SITE(L""), [&] {
        CXMLUtilities::ReplaceXMLElement(oldNode, newNode);
        Log(level, CODE_SITE(L"CXMLTagFilterBase::ReplaceXMLElement"),
            _bstr_t(L"Replaced element ") + Quote + NodeName(oldNode) + Quote + L" with " + Quote +
                NodeName(newNode) + Quote + L" from " + documentName);
    });
}
