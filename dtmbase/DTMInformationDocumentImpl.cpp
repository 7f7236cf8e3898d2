/*
 * Builds and reads one DOM document that describes a DTM: its FDT version, its own version data,
 * its schema paths and its device types. One of the two load methods has to run first, since the
 * setters and readers work on elements that the loaded template brings along; loading also
 * replaces language keys in the attribute values. The status set through SetDTMStatus decides
 * whether the version has two or four parts, and it is passed on to the device-type descriptors.
 * Those descriptors are attached to elements of this same document, so what they edit shows up in
 * GetXML.
 */
#include "dtmbase/DTMInformationDocumentImpl.h"

#include "dtmbase/DeviceType.h"
#include "dtmbase/IDTMStatus.h"
#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/SourceLocation.h"
#include "foundation/Translator.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"
#include "platform/com/ThrowIfFailed.h"

#include <string>
#include <vector>

namespace {

// An element in the namespace of the document element, which is the document's default one.
CComPtr<IXMLDOMNode> CreateDefaultNamespaceElement(IXMLDOMDocument2* document, const wchar_t* name)
{
    // The namespace is taken from the root at run time, so the new element matches whatever
    // template is loaded. In no namespace it would be written with an empty xmlns attribute and
    // fall outside the schema of its parent.
    CComPtr<IXMLDOMElement> root;
    ThrowIfFailed(document->get_documentElement(root.put()));
    if (!root)
        _com_issue_error(E_POINTER);
    BSTR uri = nullptr;
    ThrowIfFailed(root->get_namespaceURI(&uri));
    // Takes over the returned string without copying it and frees it at the end of the scope. A
    // root without a namespace leaves the pointer null, which is accepted here.
    const _bstr_t namespaceUri(uri, false);
    CComPtr<IXMLDOMNode> element;
    ThrowIfFailed(document->createNode(_variant_t(static_cast<long>(NODE_ELEMENT)), _bstr_t(name), namespaceUri,
                               element.put()));
    return element;
}

unsigned long ReadNumber(IXMLDOMDocument2* document, const wchar_t* xpath)
{
    return CConversions::trimmed_document_to_ulong(CXMLUtilities::GetNodeValue(document, _bstr_t(xpath), false));
}

} // namespace

CDTMInformationDocumentImpl::CDTMInformationDocumentImpl() : m_status(nullptr) {}

CDTMInformationDocumentImpl::~CDTMInformationDocumentImpl() = default;

void CDTMInformationDocumentImpl::SetDTMStatus(IDTMStatus* status)
{
    m_status = status;
}

bool CDTMInformationDocumentImpl::IsFdt_1_2_1()
{
    // Without a status the answer is false, so the document then behaves as for an FDT 1.2 frame.
    // The status is asked on each call, so a change of its version takes effect at once.
    return m_status && m_status->GetFdtVersion() >= 1;
}

void CDTMInformationDocumentImpl::SetFdtVersion(unsigned long major, unsigned long minor, unsigned long release,
                                                unsigned long build)
{
    CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::SetFdtVersion"), [&] {
        // The same query serves the four attributes. For a version number of 0 in the status, a
        // call with 1, 2, 1, 5 writes major 1 and minor 2 and leaves release and build as the
        // template has them; GetFdtVersion then returns 1, 2, 0, 0.
        const _bstr_t version(L"//FDTVersion");
        CXMLUtilities::SetAttributeValue(m_document, version, _bstr_t(L"major"), CConversions::ulong_to_string(major));
        CXMLUtilities::SetAttributeValue(m_document, version, _bstr_t(L"minor"), CConversions::ulong_to_string(minor));
        // An FDT 1.2 frame does not know these two.
        if (IsFdt_1_2_1()) {
            CXMLUtilities::SetAttributeValue(m_document, version, _bstr_t(L"release"),
                                             CConversions::ulong_to_string(release));
            CXMLUtilities::SetAttributeValue(m_document, version, _bstr_t(L"build"),
                                             CConversions::ulong_to_string(build));
        }
    });
}

void CDTMInformationDocumentImpl::GetFdtVersion(unsigned long& major, unsigned long& minor, unsigned long& release,
                                                unsigned long& build)
{
    CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::GetFdtVersion"), [&] {
        major = ReadNumber(m_document, L"//FDTVersion/@major");
        minor = ReadNumber(m_document, L"//FDTVersion/@minor");
        if (IsFdt_1_2_1()) {
            release = ReadNumber(m_document, L"//FDTVersion/@release");
            build = ReadNumber(m_document, L"//FDTVersion/@build");
        } else {
            // Set explicitly, because the caller's variables may be uninitialized and the document
            // is not read for these two.
            release = 0;
            build = 0;
        }
    });
}

void CDTMInformationDocumentImpl::SetVersionInformation(const _bstr_t& name, const _bstr_t& vendor,
                                                        const _bstr_t& version, const _bstr_t& date)
{
    CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::SetVersionInformation"), [&] {
        // The DTM's own element only; the device types carry elements of the same name.
        const _bstr_t own(L"//DtmInfo/fdt:VersionInformation");
        CXMLUtilities::SetAttributeValue(m_document, own, _bstr_t(L"name"), name);
        CXMLUtilities::SetAttributeValue(m_document, own, _bstr_t(L"vendor"), vendor);
        CXMLUtilities::SetAttributeValue(m_document, own, _bstr_t(L"version"), version);
        CXMLUtilities::SetAttributeValue(m_document, own, _bstr_t(L"date"), date);
    });
}

void CDTMInformationDocumentImpl::AddSchemaPath(const _bstr_t& busCategory, const _bstr_t& path)
{
    CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::AddSchemaPath"), [&] {
        if (!m_document)
            _com_issue_error(E_POINTER);
        const _bstr_t pathsQuery(L"//DtmSchemaPaths");
        // The container is optional in the template, so the first path creates it and later calls
        // find it again.
        CComPtr<IXMLDOMNode> paths = SelectSingle(m_document, pathsQuery);
        if (!paths) {
            CComPtr<IXMLDOMNode> info = SelectSingle(m_document, _bstr_t(L"//DtmInfo"));
            // Its schema place: after the FDT version and the DTM's version information.
            const std::vector<_bstr_t> predecessors = {_bstr_t(L"FDTVersion"), _bstr_t(L"fdt:VersionInformation")};
            InsertChildInOrder(info, CreateDefaultNamespaceElement(m_document, L"DtmSchemaPaths"),
                                              predecessors);
            // Looked up again instead of keeping the created node: this proves that the container
            // really stands in the document. If it does not, the call ends with InvalidXml and no
            // path is lost silently.
            paths = SelectSingle(m_document, pathsQuery);
            if (!paths)
                throw CBaseException(CODE_SITE(L"CDTMInformationDocumentImpl::AddSchemaPath"), ErrorCode::InvalidXml,
                                     _bstr_t(L""));
        }
        CComPtr<IXMLDOMNode> entry = CreateDefaultNamespaceElement(m_document, L"DtmSchemaPath");
        // The empty query addresses the entry itself, which is not yet part of the document at
        // this point.
        CXMLUtilities::SetAttributeValue(entry, _bstr_t(L""), _bstr_t(L"fdt:busCategory"), busCategory);
        CXMLUtilities::SetAttributeValue(entry, _bstr_t(L""), _bstr_t(L"fdt:path"), path);
        // The entry goes in front of the existing ones: adding A and then B leaves B, A.
        InsertChildNode(paths, entry, false, true);
    });
}

void CDTMInformationDocumentImpl::AddDeviceType(CDeviceType* deviceType)
{
    CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::AddDeviceType"), [&] {
        if (!deviceType)
            return;
        InsertChildNodeAt(m_document, _bstr_t(L"//DtmDeviceTypes"), deviceType->GetNode(), false,
                                         false);
    });
}

_bstr_t CDTMInformationDocumentImpl::GetXML()
{
    // A missing document is an error here, not an empty text, so a caller cannot pass on an
    // information document that was never loaded.
    if (!m_document)
        throw CBaseException(CODE_SITE(L"CDTMInformationDocumentImpl::GetXML"), ErrorCode::NotInitialized,
                             _bstr_t(L""));
    return XmlOf(m_document);
}

void CDTMInformationDocumentImpl::LoadTemplate(const _bstr_t& xml)
{
    CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::LoadTemplate"), [&] {
        // Dropped before loading, so that a failed load cannot leave the previous document in
        // place as if it were the new one.
        m_document.Release();
        GetXMLLoader()->LoadFromString(m_document, xml, false, GetFdtCommonNamespaceManager());
        // Runs once per load. Values set later through the other methods are not translated unless
        // Translate is called again.
        Translate();
    });
}

void CDTMInformationDocumentImpl::LoadTemplateFromFile(const _bstr_t& path)
{
    CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::LoadTemplateFromFile"), [&] {
        // The same order as in LoadTemplate, for the same reason.
        m_document.Release();
        GetXMLLoader()->LoadFromFile(m_document, path, false, GetFdtCommonNamespaceManager());
        Translate();
    });
}

CComPtr<IXMLDOMDocument2> CDTMInformationDocumentImpl::GetDocument()
{
    return m_document;
}

int CDTMInformationDocumentImpl::GetDeviceTypeCount()
{
    return CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::GetDeviceTypeCount"), [&] {
        if (!m_document)
            _com_issue_error(E_POINTER);
        CComPtr<IXMLDOMNodeList> list;
        // Counts the elements in the whole document, wherever they stand. GetDeviceType uses this
        // number as its upper limit.
        ThrowIfFailed(m_document->selectNodes(_bstr_t(L"//fdt:DtmDeviceType"), list.put()));
        long length = 0;
        if (list)
            ThrowIfFailed(list->get_length(&length));
        return static_cast<int>(length);
    });
}

bool CDTMInformationDocumentImpl::GetDeviceType(int index, CDeviceType& deviceType)
{
    return CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::GetDeviceType"), [&] {
        // With two device types, the indexes 0 and 1 pass and 2 returns false.
        if (index >= GetDeviceTypeCount())
            return false;
        // Positions in the DOM's query language count from 0.
        const std::wstring query = L"//DtmDeviceTypes/fdt:DtmDeviceType[" + std::to_wstring(index) + L"]";
        CComPtr<IXMLDOMNode> element = SelectSingle(m_document, _bstr_t(query.c_str()));
        // Can still happen below the count, because the query looks under DtmDeviceTypes while the
        // count covers the whole document.
        if (!element)
            return false;
        // No copy is made: the descriptor shares the document and the element. It also receives
        // the status held at this moment, so SetDTMStatus has to come first.
        deviceType.Attach(m_document, element, m_status);
        return true;
    });
}

bool CDTMInformationDocumentImpl::ContainsDeviceType(CDeviceType& deviceType)
{
    // The count is taken anew on each round. With no device types the loop is skipped and the
    // answer is false; with no document the count raises an error.
    for (int index = 0; index < GetDeviceTypeCount(); ++index) {
        // A fresh descriptor for each round, so nothing of the previous device type carries over
        // into the comparison.
        CDeviceType candidate;
        if (!GetDeviceType(index, candidate))
            continue;
        // Both parts must agree: the same id under another name counts as a different device type,
        // and the search goes on.
        if (candidate.GetDtmDevTypeID() == deviceType.GetDtmDevTypeID() &&
            candidate.GetVerInfo_Name() == deviceType.GetVerInfo_Name())
            return true;
    }
    return false;
}

void CDTMInformationDocumentImpl::Translate()
{
    CatchAndRethrow(CODE_SITE(L"CDTMInformationDocumentImpl::Translate"), [&] {
        // Changes the loaded document in place, so the keys are gone afterwards and a later change
        // of language needs a new load.
        CTranslator().TranslateAttributeValues(m_document);
    });
}
