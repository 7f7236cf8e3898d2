/*
 * Turns a Schema element of an MSXML DOM into the element and attribute declarations of a
 * CXdrSchema. Read makes the object, sets its namespace and hands it to a CReader, which fills the
 * two maps from the children of Schema and then checks the references, since a type may be used
 * above its declaration. A fault at whatever depth is thrown as a SchemaFault and caught in Read,
 * which answers null and the reason, so that a half-filled schema never gets out. Afterwards the
 * schema is reached as const, through lookups by local name.
 */
#include "platform/xmlschema/XdrSchema.h"

#include "platform/com/ComPtr.h"
#include "platform/com/HResultFromException.h"
#include "platform/com/UniqueBstr.h"
#include "platform/xmlschema/DomAccess.h"

#include <cwchar>

namespace {

const wchar_t kXdrNamespace[] = L"urn:schemas-microsoft-com:xml-data";
const wchar_t kDataTypesNamespace[] = L"urn:schemas-microsoft-com:datatypes";

// A fault in the schema text; Read turns it into its reason.
struct SchemaFault {
    std::wstring reason;
};

// Being noreturn, it may end a function that owes a value, as in ReadOrder, and code after a call
// may rely on the check having passed.
[[noreturn]] void Fault(const std::wstring& reason)
{
    throw SchemaFault{reason};
}

std::wstring Quoted(const std::wstring& text)
{
    return L"'" + text + L"'";
}

// The XDR elements below node, in order; foreign elements and other nodes are passed over.
std::vector<CComPtr<IXMLDOMNode>> XdrChildren(IXMLDOMNode* node)
{
    // A list rather than a walk in place, because ReadElementType goes over the same children
    // twice.
    std::vector<CComPtr<IXMLDOMNode>> children;
    CComPtr<IXMLDOMNode> child;
    node->get_firstChild(child.put());
    while (child) {
        // The namespace decides, not the prefix: an element of the same local name from elsewhere
        // is skipped without a fault, while an unknown one in the XDR namespace is left for the
        // caller to refuse.
        if (domaccess::NodeType(child) == NODE_ELEMENT && domaccess::NamespaceUri(child) == kXdrNamespace)
            children.push_back(child);
        // The sibling goes into a pointer of its own, since child must keep its node alive while
        // that node is asked for the next one.
        CComPtr<IXMLDOMNode> next;
        child->get_nextSibling(next.put());
        child = next;
    }
    return children;
}

// XDR counts are 0 or 1, and '*' for maxOccurs, as MSXML takes them: a larger count would make
// the validator repeat a particle that many times, whatever the document holds.
unsigned ReadOccurs(IXMLDOMNode* node, const wchar_t* name, unsigned fallback, bool unboundedAllowed)
{
    bool found = false;
    const std::wstring text = domaccess::Attribute(node, name, &found);
    if (!found)
        return fallback;
    // Unbounded is UINT_MAX, so plain comparison with minOccurs still works in ReadParticle. For
    // minOccurs '*' is not allowed and falls to the digit test below.
    if (text == L"*" && unboundedAllowed)
        return kXdrUnbounded;
    // wcstoul would take a sign or leading blanks, so "-1" and " 1" are refused here. At most nine
    // digits are let through: 999999999 fits an unsigned long, so the conversion cannot overflow.
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos || text.size() > 9)
        Fault(L"The value " + Quoted(text) + L" of " + name + L" is not a number" +
              (unboundedAllowed ? L" or '*'." : L"."));
    const unsigned count = static_cast<unsigned>(std::wcstoul(text.c_str(), nullptr, 10));
    // The limit is on the number, not the spelling: "01" gives 1 and passes, "2" is a fault.
    if (count > 1)
        Fault(L"The value " + Quoted(text) + L" of " + name + L" is more than XDR allows (0 or 1" +
              (unboundedAllowed ? L", or '*')." : L")."));
    return count;
}

// An absent attribute answers false, just as "no" does; found tells the two apart.
// ReadAttributeUse keeps it as requiredSet, ReadAttributeType has no need of it.
bool ReadYesNo(IXMLDOMNode* node, const wchar_t* name, bool* found)
{
    const std::wstring text = domaccess::Attribute(node, name, found);
    if (!*found)
        return false;
    if (text != L"yes" && text != L"no")
        Fault(std::wstring(L"The value of ") + name + L" must be 'yes' or 'no', not " + Quoted(text) + L".");
    return text == L"yes";
}

// Reads the type that a node gives its text or value. A datatype child is looked at after the
// node's own dt:type and overrides it; of several such children the last one counts.
XdrDataType ReadDataType(IXMLDOMNode* node)
{
    XdrDataType type;
    type.name = domaccess::AttributeNS(node, kDataTypesNamespace, L"type");
    bool hasValues = false;
    const std::wstring values = domaccess::AttributeNS(node, kDataTypesNamespace, L"values", &hasValues);
    // The alternative form: a <datatype dt:type="..."/> child.
    for (const CComPtr<IXMLDOMNode>& child : XdrChildren(node))
        if (domaccess::BaseName(child) == L"datatype")
            type.name = domaccess::AttributeNS(child, kDataTypesNamespace, L"type");
    if (type.name.empty())
        return type;
    if (!CXdrDataTypes::IsKnown(type.name))
        Fault(L"The data type " + Quoted(type.name) + L" is not supported.");
    // An enumeration needs its words: dt:values="a b" gives the values a and b. An empty list
    // would leave no text that matches, so it is a fault.
    if (type.name == L"enumeration") {
        type.values = CXdrDataTypes::SplitList(values);
        if (type.values.empty())
            Fault(L"The enumeration has no dt:values.");
    } else if (hasValues) {
        Fault(L"dt:values is allowed only with the data type 'enumeration'.");
    }
    return type;
}

} // namespace

// Does the work of one Read. As a nested class it may fill the schema's private maps; it holds the
// schema by reference and must not outlive it. m_namespace has to be set beforehand, because
// ReadName puts unprefixed names into it.
class CXdrSchema::CReader {
public:
    CReader(CXdrSchema& schema) : m_schema(schema) {}

    void Read(IXMLDOMNode* root)
    {
        if (domaccess::NodeType(root) != NODE_ELEMENT || domaccess::BaseName(root) != L"Schema" ||
            domaccess::NamespaceUri(root) != kXdrNamespace)
            Fault(std::wstring(L"The root element must be Schema in the namespace ") + kXdrNamespace + L".");
        for (const CComPtr<IXMLDOMNode>& child : XdrChildren(root)) {
            const std::wstring kind = domaccess::BaseName(child);
            if (kind == L"AttributeType") {
                XdrAttributeType type = ReadAttributeType(child);
                // The name is copied out first: type is moved into the map by the next statement,
                // and the key and the message still need it.
                const std::wstring name = type.name;
                // emplace keeps the first entry and answers false for a second of the same name.
                // Attribute types and element types have separate maps, so one of each may share a
                // name.
                if (!m_schema.m_attributeTypes.emplace(name, std::move(type)).second)
                    Fault(L"The attribute type " + Quoted(name) + L" is declared twice.");
            } else if (kind == L"ElementType") {
                XdrElementType type = ReadElementType(child);
                const std::wstring name = type.name;
                if (!m_schema.m_elementTypes.emplace(name, std::move(type)).second)
                    Fault(L"The element type " + Quoted(name) + L" is declared twice.");
            } else if (kind != L"description") {
                Fault(L"The element " + Quoted(kind) + L" is not expected below Schema.");
            }
        }
        // Has to wait until the loop is done: a reference to a type declared further down would
        // otherwise be reported as missing.
        CheckReferences();
    }

private:
    // Resolves the name in the given attribute. With the prefix a bound to urn:x, "a:b" becomes
    // namespace urn:x and local name b; a plain "b" gets the schema's own namespace. The prefix is
    // looked up from node, so a declaration on an inner element counts.
    XdrName ReadName(IXMLDOMNode* node, const wchar_t* attribute)
    {
        XdrName name;
        name.written = domaccess::Attribute(node, attribute);
        if (name.written.empty())
            Fault(L"The " + domaccess::BaseName(node) + L" element needs a " + attribute + L".");
        const size_t colon = name.written.find(L':');
        if (colon == std::wstring::npos) {
            name.ns = m_schema.m_namespace;
            name.local = name.written;
            return name;
        }
        const std::wstring prefix = name.written.substr(0, colon);
        bool declared = false;
        name.ns = domaccess::LookupNamespace(node, prefix, &declared);
        if (!declared)
            Fault(L"The prefix " + Quoted(prefix) + L" of " + Quoted(name.written) + L" is not declared.");
        name.local = name.written.substr(colon + 1);
        return name;
    }

    // Serves both the declarations below Schema and those inside an ElementType; the caller picks
    // the map and checks for duplicates.
    XdrAttributeType ReadAttributeType(IXMLDOMNode* node)
    {
        XdrAttributeType type;
        type.name = domaccess::Attribute(node, L"name");
        if (type.name.empty())
            Fault(L"An AttributeType needs a name.");
        type.type = ReadDataType(node);
        bool found = false;
        type.required = ReadYesNo(node, L"required", &found);
        type.defaultValue = domaccess::Attribute(node, L"default", &type.hasDefault);
        // The default can be checked at once, since the data type stands on the same element. This
        // needs ReadDataType to have run before.
        if (type.hasDefault && !CXdrDataTypes::IsValidValue(type.type, type.defaultValue))
            Fault(L"The default " + Quoted(type.defaultValue) + L" of the attribute type " + Quoted(type.name) +
                  L" is no value of its data type.");
        return type;
    }

    // Builds one element type. The order of the steps matters: the data type decides the default
    // content, the content decides the default order, and the local attribute types must be there
    // before the attribute uses are read.
    XdrElementType ReadElementType(IXMLDOMNode* node)
    {
        XdrElementType type;
        type.name = domaccess::Attribute(node, L"name");
        if (type.name.empty())
            Fault(L"An ElementType needs a name.");
        type.type = ReadDataType(node);

        bool found = false;
        const std::wstring content = domaccess::Attribute(node, L"content", &found);
        // Without a content attribute, a data type means text only, and no data type means mixed
        // content.
        if (!found)
            type.content = type.type.name.empty() ? XdrContent::Mixed : XdrContent::TextOnly;
        else if (content == L"empty")
            type.content = XdrContent::Empty;
        else if (content == L"textOnly")
            type.content = XdrContent::TextOnly;
        else if (content == L"eltOnly")
            type.content = XdrContent::EltOnly;
        else if (content == L"mixed")
            type.content = XdrContent::Mixed;
        else
            Fault(L"The content " + Quoted(content) + L" of " + Quoted(type.name) + L" is not supported.");

        const std::wstring model = domaccess::Attribute(node, L"model", &found);
        if (found && model != L"open" && model != L"closed")
            Fault(L"The model " + Quoted(model) + L" of " + Quoted(type.name) + L" is not supported.");
        type.open = !found || model == L"open";

        type.model.isGroup = true;
        // Mixed content defaults to 'many', other content to 'seq'. The fault below is thus met
        // just when the schema itself writes 'seq' or 'one' for mixed content. The model keeps the
        // occurrence counts of 1 that XdrParticle starts with.
        type.model.order = ReadOrder(node, type.content == XdrContent::Mixed ? XdrOrder::Many : XdrOrder::Seq);
        if (type.content == XdrContent::Mixed && type.model.order != XdrOrder::Many)
            Fault(L"The mixed content of " + Quoted(type.name) + L" needs the order 'many'.");

        std::vector<CComPtr<IXMLDOMNode>> children = XdrChildren(node);
        // A pass of its own for the local attribute types: an attribute may stand above the
        // AttributeType it names, and ReadAttributeUse looks for it in localAttributes.
        for (const CComPtr<IXMLDOMNode>& child : children) {
            if (domaccess::BaseName(child) == L"AttributeType") {
                XdrAttributeType local = ReadAttributeType(child);
                const std::wstring name = local.name;
                if (!type.localAttributes.emplace(name, std::move(local)).second)
                    Fault(L"The attribute type " + Quoted(name) + L" is declared twice in " + Quoted(type.name) + L".");
            }
        }
        for (const CComPtr<IXMLDOMNode>& child : children) {
            const std::wstring kind = domaccess::BaseName(child);
            // The type is passed half built: its attributes hold the uses read so far, which is
            // what the duplicate check compares against.
            if (kind == L"attribute")
                type.attributes.push_back(ReadAttributeUse(child, type));
            else if (kind == L"element" || kind == L"group")
                type.model.items.push_back(ReadParticle(child));
            else if (kind != L"AttributeType" && kind != L"description" && kind != L"datatype")
                Fault(L"The element " + Quoted(kind) + L" is not expected in " + Quoted(type.name) + L".");
        }
        // Asked after the loop, when the items are known. A group without elements counts as an
        // item too.
        if (!type.model.items.empty() && (type.content == XdrContent::Empty || type.content == XdrContent::TextOnly))
            Fault(L"The element type " + Quoted(type.name) + L" lists elements but allows none.");
        return type;
    }

    // The caller supplies the fallback because it differs: a group takes 'seq', an element type's
    // own content depends on its kind.
    XdrOrder ReadOrder(IXMLDOMNode* node, XdrOrder fallback)
    {
        bool found = false;
        const std::wstring order = domaccess::Attribute(node, L"order", &found);
        if (!found)
            return fallback;
        if (order == L"seq")
            return XdrOrder::Seq;
        if (order == L"one")
            return XdrOrder::One;
        if (order == L"many")
            return XdrOrder::Many;
        Fault(L"The order " + Quoted(order) + L" is not supported.");
    }

    XdrAttributeUse ReadAttributeUse(IXMLDOMNode* node, const XdrElementType& owner)
    {
        XdrAttributeUse use;
        use.type = ReadName(node, L"type");
        // Only a name written without a prefix can be local. A prefixed one is looked up among the
        // schema's global types, even when the prefix stands for the schema's own namespace.
        use.local = use.type.written.find(L':') == std::wstring::npos &&
                    owner.localAttributes.count(use.type.local) != 0;
        use.required = ReadYesNo(node, L"required", &use.requiredSet);
        use.defaultValue = domaccess::Attribute(node, L"default", &use.hasDefault);
        // Compares resolved names, not spellings: with a bound to the schema's own namespace,
        // "a:b" and "b" are the same attribute and the second is a fault.
        for (const XdrAttributeUse& other : owner.attributes)
            if (other.type.ns == use.type.ns && other.type.local == use.type.local)
                Fault(L"The attribute " + Quoted(use.type.written) + L" is listed twice in " + Quoted(owner.name) + L".");
        // Just the default of a local type can be checked here. A global type may not have been
        // read yet, so CheckReferences does it for those.
        if (use.local && use.hasDefault &&
            !CXdrDataTypes::IsValidValue(owner.localAttributes.at(use.type.local).type, use.defaultValue))
            Fault(L"The default " + Quoted(use.defaultValue) + L" of " + Quoted(use.type.written) +
                  L" is no value of its data type.");
        return use;
    }

    // Reads an element reference or, calling itself for nested groups, a whole group.
    XdrParticle ReadParticle(IXMLDOMNode* node)
    {
        XdrParticle particle;
        particle.minOccurs = ReadOccurs(node, L"minOccurs", 1, false);
        particle.maxOccurs = ReadOccurs(node, L"maxOccurs", 1, true);
        // Both counts default to 1, so maxOccurs="0" alone is a fault (0 < 1) and needs
        // minOccurs="0" beside it.
        if (particle.maxOccurs < particle.minOccurs)
            Fault(L"maxOccurs is smaller than minOccurs.");
        if (domaccess::BaseName(node) == L"element") {
            particle.element = ReadName(node, L"type");
            return particle;
        }
        particle.isGroup = true;
        particle.order = ReadOrder(node, XdrOrder::Seq);
        for (const CComPtr<IXMLDOMNode>& child : XdrChildren(node)) {
            const std::wstring kind = domaccess::BaseName(child);
            if (kind == L"element" || kind == L"group")
                particle.items.push_back(ReadParticle(child));
            else if (kind != L"description")
                Fault(L"The element " + Quoted(kind) + L" is not expected in a group.");
        }
        return particle;
    }

    // Names of the schema's own namespace must be declared in it; names of other schemas are
    // resolved when a document is validated, since schemas may be added in any order.
    void CheckReferences()
    {
        for (const auto& entry : m_schema.m_elementTypes) {
            const XdrElementType& type = entry.second;
            for (const XdrAttributeUse& use : type.attributes) {
                // Local uses were settled in ReadAttributeUse.
                if (use.local || use.type.ns != m_schema.m_namespace)
                    continue;
                const auto global = m_schema.m_attributeTypes.find(use.type.local);
                if (global == m_schema.m_attributeTypes.end())
                    Fault(L"The attribute type " + Quoted(use.type.written) + L" used in " + Quoted(type.name) +
                          L" is not declared.");
                if (use.hasDefault && !CXdrDataTypes::IsValidValue(global->second.type, use.defaultValue))
                    Fault(L"The default " + Quoted(use.defaultValue) + L" of " + Quoted(use.type.written) +
                          L" is no value of its data type.");
            }
            CheckParticle(type.model, type.name);
        }
    }

    // Goes down through nested groups to the element references. isGroup is asked first, as a
    // group's element name is empty. The owner is passed along for the message only.
    void CheckParticle(const XdrParticle& particle, const std::wstring& owner)
    {
        if (particle.isGroup) {
            for (const XdrParticle& item : particle.items)
                CheckParticle(item, owner);
        } else if (particle.element.ns == m_schema.m_namespace &&
                   m_schema.m_elementTypes.count(particle.element.local) == 0) {
            Fault(L"The element type " + Quoted(particle.element.written) + L" used in " + Quoted(owner) +
                  L" is not declared.");
        }
    }

    CXdrSchema& m_schema;
};

std::shared_ptr<const CXdrSchema> CXdrSchema::Read(IXMLDOMNode* root, const std::wstring& ns, std::wstring& reason)
{
    reason.clear();
    if (!root) {
        reason = L"There is no schema.";
        return nullptr;
    }
    try {
        // Not const while the reader fills it; the return turns it into a pointer to const, after
        // which it can be shared without a lock.
        auto schema = std::make_shared<CXdrSchema>();
        schema->m_namespace = ns;
        CUniqueBstr text;
        // Text that cannot be fetched is no fault: the declarations are read all the same and
        // GetText stays empty.
        if (SUCCEEDED(root->get_xml(text.Put())))
            schema->m_text = domaccess::ToString(text.Get());
        CReader(*schema).Read(root);
        return schema;
    } catch (const SchemaFault& fault) {
        reason = fault.reason;
    } catch (...) {
        reason = HResultFromCaughtException() == E_OUTOFMEMORY ? L"Out of memory." : L"The schema could not be read.";
    }
    return nullptr;
}

// Takes the local name without a prefix; the caller has to have matched the namespace. The pointer
// leads into the map, so it is good only while the caller holds the schema. Null means not
// declared.
const XdrElementType* CXdrSchema::FindElementType(const std::wstring& name) const
{
    const auto found = m_elementTypes.find(name);
    return found == m_elementTypes.end() ? nullptr : &found->second;
}

const XdrAttributeType* CXdrSchema::FindAttributeType(const std::wstring& name) const
{
    const auto found = m_attributeTypes.find(name);
    return found == m_attributeTypes.end() ? nullptr : &found->second;
}
