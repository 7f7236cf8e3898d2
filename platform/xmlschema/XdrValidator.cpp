/*
 * Copies the document's element tree into Node records numbered in document order, then walks them
 * parent first, checking the attributes and then the content of each element whose namespace has a
 * schema. A failed check throws a Fault, which ends the walk; Validate turns it into a parse
 * error, finding the place in the source by the element's number. IDs and references to them are
 * gathered on the walk and compared after it, since a reference may stand before its ID. Default
 * attributes go into the DOM during the walk, so a document that fails late can already have some
 * of them.
 */
#include "platform/xmlschema/XdrValidator.h"

#include "platform/com/HResultFromException.h"
#include "platform/com/ThrowIfFailed.h"
#include "platform/com/UniqueBstr.h"
#include "platform/xmlschema/DomAccess.h"

#include <comdef.h>

#include <algorithm>
#include <new>
#include <set>
#include <vector>

namespace {

const wchar_t kDataTypesNamespace[] = L"urn:schemas-microsoft-com:datatypes";
const wchar_t kXmlNamespace[] = L"http://www.w3.org/XML/1998/namespace";
// A namespace that begins like this must have a schema in the set; an element of another namespace
// without one is passed over unchecked.
const wchar_t kSchemaNamespacePrefix[] = L"x-schema:";

struct FaultRow {
    HRESULT code;
    const wchar_t* text;  // %1, %2, %3 stand for the fault's arguments
};

// The numbers are positions in the argument list, not in the sentence: the two data type faults
// take the name first and the value second, though the text shows the value first. A call to Raise
// must keep to the numbering of its row.
const FaultRow kFaults[] = {
    {XDR_E_SCHEMA_NOT_AVAILABLE, L"The schema of the namespace '%1' is not available."},
    {XDR_E_UNDECLARED_ELEMENT, L"Element '%1' is used but not declared in the schema."},
    {XDR_E_UNEXPECTED_ELEMENT, L"Element '%1' is unexpected according to content model of parent element '%2'."},
    {XDR_E_INCOMPLETE_CONTENT, L"Element content of '%1' is incomplete according to the schema."},
    {XDR_E_TEXT_NOT_ALLOWED, L"Text is not allowed in element '%1' according to the schema."},
    {XDR_E_NOT_EMPTY, L"Element '%1' must be empty according to the schema."},
    {XDR_E_UNDECLARED_ATTRIBUTE, L"The attribute '%1' on element '%2' is not defined in the schema."},
    {XDR_E_MISSING_ATTRIBUTE, L"Required attribute '%1' of element '%2' is missing."},
    {XDR_E_INVALID_ATTRIBUTE_VALUE, L"The value '%2' of attribute '%1' is invalid according to its data type '%3'."},
    {XDR_E_INVALID_ELEMENT_VALUE, L"The value '%2' of element '%1' is invalid according to its data type '%3'."},
    {XDR_E_DUPLICATE_ID, L"The ID '%1' is used more than once."},
    {XDR_E_UNKNOWN_IDREF, L"The ID '%1' that attribute '%2' refers to is not defined in the document."},
    {XDR_E_TYPE_NOT_DECLARED, L"The type '%1' is not declared in the schema of '%2'."},
};

// Fills the arguments into the row's text: XDR_E_MISSING_ATTRIBUTE with {"size", "item"} gives
// "Required attribute 'size' of element 'item' is missing." A code without a row gives an empty
// text, and an argument without a marker is dropped.
std::wstring FormatFault(HRESULT code, const std::vector<std::wstring>& args)
{
    std::wstring text;
    for (const FaultRow& row : kFaults)
        if (row.code == code)
            text = row.text;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring marker = L"%" + std::to_wstring(i + 1);
        const size_t at = text.find(marker);
        if (at != std::wstring::npos)
            text.replace(at, marker.size(), args[i]);
    }
    return text;
}

// One element of the document as the checks need it; index is its document-order position.
struct Node {
    // Held so that default attributes can be written back to the element.
    CComPtr<IXMLDOMElement> element;
    std::wstring qname;
    std::wstring ns;
    std::wstring local;
    // Counts elements only, with the root as 0, and must stay in step with what
    // CXmlSourceLocator::Locate takes.
    size_t index = 0;
    std::wstring text;  // its own text children, joined
    // False for text of white space alone, so indentation between child elements is not taken for
    // content.
    bool hasText = false;
    std::vector<Node> children;
};

// Thrown by value and caught inside Validate. It is apart from the exceptions for DOM failures, so
// the two cannot be confused.
struct Fault {
    HRESULT code;
    size_t index;
    std::wstring reason;
};

// Only these four count as white space; a no-break space, for one, is text.
bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Text of white space alone gives an empty string: begin runs up to end and the second loop has
// nothing left to do.
std::wstring Trimmed(const std::wstring& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Numbers the element before its children, through the one counter that all levels share: a root
// with the children a and c, where a holds b, gives root 0, a 1, b 2, c 3. Comments and processing
// instructions add neither text nor a child, so text on both sides of a comment is joined.
void Build(IXMLDOMNode* domNode, Node& node, size_t& counter)
{
    ThrowIfFailed(node.element.QueryFrom(domNode));
    node.qname = domaccess::NodeName(domNode);
    node.ns = domaccess::NamespaceUri(domNode);
    node.local = domaccess::BaseName(domNode);
    node.index = counter++;
    CComPtr<IXMLDOMNode> child;
    ThrowIfFailed(domNode->get_firstChild(child.put()));
    while (child) {
        const DOMNodeType type = domaccess::NodeType(child);
        if (type == NODE_ELEMENT) {
            // The new node is filled in place. The reference to it stays valid because the
            // recursion adds to that node's own children, not to this vector.
            node.children.emplace_back();
            Build(child, node.children.back(), counter);
        } else if (type == NODE_TEXT || type == NODE_CDATA_SECTION || type == NODE_ENTITY_REFERENCE) {
            CUniqueBstr text;
            ThrowIfFailed(child->get_text(text.Put()));
            node.text += domaccess::ToString(text.Get());
        }
        // A second pointer takes the sibling so that child stays held during the call made on it.
        CComPtr<IXMLDOMNode> next;
        ThrowIfFailed(child->get_nextSibling(next.put()));
        child = next;
    }
    node.hasText = !Trimmed(node.text).empty();
}

// Prefixes play no part, so a document may use other prefixes than the schema does.
bool Names(const XdrName& name, const Node& node)
{
    return name.ns == node.ns && name.local == node.local;
}

// Tells whether the model mentions the element at any depth, whatever the order and occurrence
// counts. CheckContent uses it to keep such an element in the match even if it comes from another
// namespace.
bool References(const XdrParticle& particle, const Node& node)
{
    if (!particle.isGroup)
        return Names(particle.element, node);
    for (const XdrParticle& item : particle.items)
        if (References(item, node))
            return true;
    return false;
}

// Runs a content model over a row of child elements as sets of reachable positions, and keeps
// the furthest position reached and what could have stood there, for the fault's text.
class CContentMatcher {
public:
    // A position is the number of children consumed so far, so it runs from 0 to children.size()
    // and m_expected needs one slot more than there are children. The vector is held by reference
    // and must outlive the matcher.
    explicit CContentMatcher(const std::vector<const Node*>& children)
        : m_children(children), m_expected(children.size() + 1)
    {
    }

    // Following all reachable positions at once makes backtracking unnecessary. For a sequence of
    // "a, any number" and "a, once" over two a children, the first item reaches {0, 1, 2} and the
    // second {1, 2}; 2 is the end, so the row is accepted.
    bool Accepts(const XdrParticle& model)
    {
        return Repeat(model, Positions{0}).count(m_children.size()) != 0;
    }

    size_t Furthest() const { return m_furthest; }
    // Useful only after Accepts has run. The list is empty if no element was tried in vain at that
    // position, as when a surplus child follows a model that is already complete.
    std::wstring ExpectedAt(size_t position) const
    {
        std::wstring list;
        for (const std::wstring& name : m_expected[position])
            list += (list.empty() ? L"" : L", ") + name;
        return list;
    }

private:
    using Positions = std::set<size_t>;

    void Reach(size_t position) { m_furthest = std::max(m_furthest, position); }

    // Matches the particle a single time from every position in the set and returns where that can
    // end; an empty result means no match. The particle's own occurrence counts are left to
    // Repeat.
    Positions Once(const XdrParticle& particle, const Positions& in)
    {
        Positions out;
        if (!particle.isGroup) {
            for (size_t position : in) {
                Reach(position);
                if (position < m_children.size() && Names(particle.element, *m_children[position])) {
                    out.insert(position + 1);
                    Reach(position + 1);
                } else {
                    std::vector<std::wstring>& expected = m_expected[position];
                    // Several branches of the model can fail on the same name at the same
                    // position, and the fault's text should list it once.
                    if (std::find(expected.begin(), expected.end(), particle.element.written) == expected.end())
                        expected.push_back(particle.element.written);
                }
            }
            return out;
        }
        // An empty group matches without consuming a child. Without this line, order "one" with no
        // items would match nothing.
        if (particle.items.empty())
            return in;
        switch (particle.order) {
        case XdrOrder::Seq: {
            // Each item starts from the positions where the one before it could end.
            Positions current = in;
            for (const XdrParticle& item : particle.items) {
                current = Repeat(item, current);
                if (current.empty())
                    break;
            }
            return current;
        }
        case XdrOrder::One:
            // Every alternative starts from the same positions and the results are joined, as a
            // longer alternative may be the one that fits the rest: over the children a, b, the
            // choice of a or the sequence a, b gives {1, 2}.
            for (const XdrParticle& item : particle.items) {
                Positions reached = Repeat(item, in);
                out.insert(reached.begin(), reached.end());
            }
            return out;
        case XdrOrder::Many: {
            // The start positions belong to the result because every item may be absent. Each
            // round goes on from newly found positions only; as there are finitely many, the loop
            // ends even if an item matches without consuming a child.
            out = in;
            Positions frontier = in;
            while (!frontier.empty()) {
                Positions next;
                for (const XdrParticle& item : particle.items)
                    for (size_t position : Once(item, frontier))
                        if (!out.count(position))
                            next.insert(position);
                out.insert(next.begin(), next.end());
                frontier = next;
            }
            return out;
        }
        }
        return out;
    }

    // Applies the occurrence counts: the required rounds must all succeed, then each optional
    // round adds further end positions. With minOccurs 1 and maxOccurs 3 over four a children, the
    // required round gives {1} and the optional ones add 2 and 3, so the result is {1, 2, 3}. With
    // minOccurs 0 the start positions are themselves part of the result.
    Positions Repeat(const XdrParticle& particle, const Positions& in)
    {
        Positions current = in;
        for (unsigned i = 0; i < particle.minOccurs; ++i) {
            current = Once(particle, current);
            if (current.empty())
                return current;
        }
        Positions result = current;
        Positions frontier = current;
        // Each round consumes at least one child or adds nothing new, so this ends.
        for (unsigned extra = particle.minOccurs; extra < particle.maxOccurs && !frontier.empty(); ++extra) {
            Positions next;
            for (size_t position : Once(particle, frontier))
                if (!result.count(position))
                    next.insert(position);
            result.insert(next.begin(), next.end());
            frontier = next;
        }
        return result;
    }

    const std::vector<const Node*>& m_children;
    std::vector<std::vector<std::wstring>> m_expected;
    size_t m_furthest = 0;
};

struct AttributeValue {
    std::wstring qname;
    std::wstring ns;
    std::wstring local;
    std::wstring value;
};

class CDocumentCheck {
public:
    explicit CDocumentCheck(IXdrSchemaSet* schemas) : m_schemas(schemas) {}

    // Meant for one run per object, as the IDs and references add up in the members. An unknown
    // reference is raised only once the whole walk has passed, so a fault of the walk is reported
    // ahead of it wherever the two stand.
    void Run(Node& root)
    {
        Visit(root);
        for (const IdReference& reference : m_references)
            if (!m_ids.count(reference.id))
                Raise(XDR_E_UNKNOWN_IDREF, reference.index, {reference.id, reference.attribute});
    }

private:
    struct IdReference {
        std::wstring id;
        std::wstring attribute;
        size_t index;
    };

    // Ends the check at once. The sentence on what was expected is added only if there is
    // something to list.
    [[noreturn]] void Raise(HRESULT code, size_t index, const std::vector<std::wstring>& args,
                            const std::wstring& expecting = std::wstring())
    {
        std::wstring reason = FormatFault(code, args);
        if (!expecting.empty())
            reason += L" Expecting: " + expecting + L".";
        throw Fault{code, index, reason};
    }

    std::shared_ptr<const CXdrSchema> SchemaFor(const std::wstring& ns)
    {
        return ns.empty() ? nullptr : m_schemas->FindSchema(ns);
    }

    void Visit(Node& node)
    {
        // Held until the children are done, because type below points into the schema and the
        // collection may let go of it meanwhile.
        std::shared_ptr<const CXdrSchema> schema = SchemaFor(node.ns);
        if (!schema && node.ns.compare(0, wcslen(kSchemaNamespacePrefix), kSchemaNamespacePrefix) == 0)
            Raise(XDR_E_SCHEMA_NOT_AVAILABLE, node.index, {node.ns});
        if (schema) {
            const XdrElementType* type = schema->FindElementType(node.local);
            if (!type)
                Raise(XDR_E_UNDECLARED_ELEMENT, node.index, {node.qname});
            CheckAttributes(node, *type, *schema);
            CheckContent(node, *type, *schema);
        }
        // Children are visited even below an element without a schema, so schema elements inside
        // foreign markup are still checked.
        for (Node& child : node.children)
            Visit(child);
    }

    // Takes copies before any default is added, so CheckAttributes sees only what the document
    // itself had.
    static std::vector<AttributeValue> ReadAttributes(const Node& node)
    {
        std::vector<AttributeValue> values;
        CComPtr<IXMLDOMNamedNodeMap> attributes;
        ThrowIfFailed(node.element->get_attributes(attributes.put()));
        long count = 0;
        if (attributes)
            ThrowIfFailed(attributes->get_length(&count));
        for (long i = 0; i < count; ++i) {
            // Wine fails get_item on a default namespace declaration, which is no data here.
            CComPtr<IXMLDOMNode> attribute;
            if (FAILED(attributes->get_item(i, attribute.put())) || !attribute)
                continue;
            AttributeValue value;
            value.qname = domaccess::NodeName(attribute);
            value.ns = domaccess::NamespaceUri(attribute);
            value.local = domaccess::BaseName(attribute);
            VARIANT text;
            VariantInit(&text);
            ThrowIfFailed(attribute->get_nodeValue(&text));
            // A value of another type leaves the string empty.
            if (text.vt == VT_BSTR)
                value.value = domaccess::ToString(text.bstrVal);
            VariantClear(&text);
            values.push_back(std::move(value));
        }
        return values;
    }

    // These are outside the schema's say and are neither matched nor reported as undeclared. The
    // counts 6 and 4 are the lengths of the prefixes they are compared with, colon included, so a
    // name such as xmlnsfoo is not skipped.
    static bool IsDeclarationOrReserved(const AttributeValue& a)
    {
        return a.qname == L"xmlns" || a.qname.compare(0, 6, L"xmlns:") == 0 || a.qname.compare(0, 4, L"xml:") == 0 ||
               a.ns == kXmlNamespace || a.ns == kDataTypesNamespace;
    }

    // An attribute of the schema's own namespace is written without a prefix (or with the
    // schema's own); one of another schema is written in that schema's namespace.
    static bool Matches(const XdrAttributeUse& use, const AttributeValue& a, const std::wstring& schemaNs)
    {
        if (use.type.local != a.local)
            return false;
        if (use.type.ns == schemaNs)
            return a.ns.empty() || a.ns == schemaNs;
        return a.ns == use.type.ns;
    }

    // The result is a reference into the element type, the current schema or a pinned foreign
    // schema, so it can be used until the check ends or the caller's schema goes. A local
    // declaration comes first, ahead of a schema-wide one of the same name.
    const XdrAttributeType& Resolve(const XdrAttributeUse& use, const XdrElementType& type, const CXdrSchema& schema,
                                    const Node& node)
    {
        if (use.local)
            return type.localAttributes.at(use.type.local);
        if (use.type.ns == schema.GetNamespace()) {
            const XdrAttributeType* global = schema.FindAttributeType(use.type.local);
            if (!global)
                Raise(XDR_E_TYPE_NOT_DECLARED, node.index, {use.type.written, use.type.ns});
            return *global;
        }
        std::shared_ptr<const CXdrSchema> other = SchemaFor(use.type.ns);
        if (!other)
            Raise(XDR_E_SCHEMA_NOT_AVAILABLE, node.index, {use.type.ns});
        const XdrAttributeType* foreign = other->FindAttributeType(use.type.local);
        if (!foreign)
            Raise(XDR_E_TYPE_NOT_DECLARED, node.index, {use.type.written, use.type.ns});
        // Kept to the end of the check: the collection may drop or replace it meanwhile.
        m_pinned.push_back(std::move(other));
        // Moving the shared pointer passes on ownership but leaves the schema where it is, so
        // foreign still points to it.
        return *foreign;
    }

    // Goes over the written attributes first, then over the declared ones that were not met. The
    // flags in present run parallel to type.attributes.
    void CheckAttributes(Node& node, const XdrElementType& type, const CXdrSchema& schema)
    {
        std::vector<bool> present(type.attributes.size(), false);
        for (const AttributeValue& a : ReadAttributes(node)) {
            if (IsDeclarationOrReserved(a))
                continue;
            size_t use = 0;
            while (use < type.attributes.size() && !Matches(type.attributes[use], a, schema.GetNamespace()))
                ++use;
            if (use == type.attributes.size()) {
                // An open type lets through only attributes of another, named namespace: with none
                // declared, x:colour="1" passes if x is bound to a foreign namespace, while plain
                // colour="1" is a fault.
                if (type.open && !a.ns.empty() && a.ns != schema.GetNamespace())
                    continue;
                Raise(XDR_E_UNDECLARED_ATTRIBUTE, node.index, {a.qname, node.qname});
            }
            present[use] = true;
            const XdrAttributeType& attributeType = Resolve(type.attributes[use], type, schema, node);
            if (!CXdrDataTypes::IsValidValue(attributeType.type, a.value))
                Raise(XDR_E_INVALID_ATTRIBUTE_VALUE, node.index, {a.qname, a.value, attributeType.type.name});
            RecordIds(attributeType.type, a, node);
        }
        for (size_t i = 0; i < type.attributes.size(); ++i) {
            if (present[i])
                continue;
            const XdrAttributeUse& use = type.attributes[i];
            const XdrAttributeType& attributeType = Resolve(use, type, schema, node);
            // What the use says outweighs the attribute type, so a use that sets required to false
            // lifts the type's requirement. This comes before the default, so a missing required
            // attribute is a fault even if a default exists.
            if (use.requiredSet ? use.required : attributeType.required)
                Raise(XDR_E_MISSING_ATTRIBUTE, node.index, {use.type.written, node.qname});
            if (use.hasDefault || attributeType.hasDefault) {
                // The default of the use goes before that of the attribute type. Its value is
                // checked only here, when it is about to be added.
                const std::wstring& value = use.hasDefault ? use.defaultValue : attributeType.defaultValue;
                if (!CXdrDataTypes::IsValidValue(attributeType.type, value))
                    Raise(XDR_E_INVALID_ATTRIBUTE_VALUE, node.index, {use.type.written, value, attributeType.type.name});
                AddDefault(node, use, value, schema);
            }
        }
    }

    // IDs form one set for the whole document, across elements and schemas. An idrefs value such
    // as "a b" gives one reference per name, so each is looked up on its own.
    void RecordIds(const XdrDataType& type, const AttributeValue& a, const Node& node)
    {
        if (type.name == L"id") {
            if (!m_ids.insert(a.value).second)
                Raise(XDR_E_DUPLICATE_ID, node.index, {a.value});
        } else if (type.name == L"idref") {
            m_references.push_back({a.value, a.qname, node.index});
        } else if (type.name == L"idrefs") {
            for (const std::wstring& id : CXdrDataTypes::SplitList(a.value))
                m_references.push_back({id, a.qname, node.index});
        }
    }

    static void AddDefault(Node& node, const XdrAttributeUse& use, const std::wstring& value, const CXdrSchema& schema)
    {
        VARIANT text;
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        if (!text.bstrVal)
            throw std::bad_alloc();
        // Frees the string on every way out, including a failing DOM call. It is set up only after
        // the allocation has succeeded.
        struct Free {
            VARIANT& v;
            ~Free() { VariantClear(&v); }
        } free{text};
        // Written without a prefix, the form in which Matches recognises an attribute of the
        // schema's own namespace.
        if (use.type.ns == schema.GetNamespace()) {
            ThrowIfFailed(node.element->setAttribute(_bstr_t(use.type.local.c_str()), text));
            return;
        }
        bool declared = false;
        // A prefix already bound to the namespace at this element is used in preference to a new
        // declaration.
        std::wstring prefix = domaccess::LookupPrefix(node.element, use.type.ns, &declared);
        if (!declared) {
            // Written with the schema's own prefix, declared here so that the text reads back.
            prefix = use.type.written.substr(0, use.type.written.find(L':'));
            _bstr_t uri(use.type.ns.c_str());
            VARIANT ns;
            // This variant only borrows the string that uri owns, so it must not be cleared.
            ns.vt = VT_BSTR;
            ns.bstrVal = uri;
            ThrowIfFailed(node.element->setAttribute(_bstr_t((L"xmlns:" + prefix).c_str()), ns));
        }
        CComPtr<IXMLDOMDocument> document;
        ThrowIfFailed(node.element->get_ownerDocument(document.put()));
        if (!document)
            throw _com_error(E_POINTER);
        // The attribute is made by createNode because setAttribute takes no namespace; Matches
        // needs the namespace to recognise the attribute.
        VARIANT kind;
        kind.vt = VT_I4;
        kind.lVal = NODE_ATTRIBUTE;
        CComPtr<IXMLDOMNode> attribute;
        ThrowIfFailed(document->createNode(kind, _bstr_t((prefix + L":" + use.type.local).c_str()),
                                   _bstr_t(use.type.ns.c_str()), attribute.put()));
        ThrowIfFailed(attribute->put_nodeValue(text));
        CComPtr<IXMLDOMNamedNodeMap> attributes;
        ThrowIfFailed(node.element->get_attributes(attributes.put()));
        CComPtr<IXMLDOMNode> replaced;
        ThrowIfFailed(attributes->setNamedItem(attribute, replaced.put()));
    }

    void CheckContent(const Node& node, const XdrElementType& type, const CXdrSchema& schema)
    {
        std::vector<const Node*> children;
        for (const Node& child : node.children) {
            // In an open type, foreign elements that the model does not mention are left out of
            // the match, so they may stand between any of the declared ones. Content "empty" keeps
            // them in the list, and any child is then a fault.
            const bool passes = type.open && child.ns != schema.GetNamespace() && !References(type.model, child);
            if (!passes || type.content == XdrContent::Empty)
                children.push_back(&child);
        }
        switch (type.content) {
        case XdrContent::Empty:
            if (node.hasText || !children.empty())
                Raise(XDR_E_NOT_EMPTY, node.index, {node.qname});
            return;
        case XdrContent::TextOnly:
            if (!children.empty())
                Raise(XDR_E_UNEXPECTED_ELEMENT, children.front()->index, {children.front()->qname, node.qname});
            // Only a string is checked with its outer white space; " 12 " of another type is
            // checked as "12". The fault quotes the text as written.
            if (!CXdrDataTypes::IsValidValue(type.type, type.type.name == L"string" ? node.text : Trimmed(node.text)))
                Raise(XDR_E_INVALID_ELEMENT_VALUE, node.index, {node.qname, node.text, type.type.name});
            return;
        case XdrContent::EltOnly:
            if (node.hasText)
                Raise(XDR_E_TEXT_NOT_ALLOWED, node.index, {node.qname});
            break;
        // Text may stand anywhere here, but the child elements must still fit the model.
        case XdrContent::Mixed:
            break;
        }
        CContentMatcher matcher(children);
        if (matcher.Accepts(type.model))
            return;
        // The furthest position tells which fault it is. For the sequence a, b, c, the children a,
        // c stop at 1, so c is unexpected and b was expected; the children a, b reach 2, the end
        // of the row, so the parent is incomplete and c was expected. The position counts the
        // filtered list, not node.children.
        const size_t at = matcher.Furthest();
        if (at < children.size())
            Raise(XDR_E_UNEXPECTED_ELEMENT, children[at]->index, {children[at]->qname, node.qname},
                  matcher.ExpectedAt(at));
        Raise(XDR_E_INCOMPLETE_CONTENT, node.index, {node.qname}, matcher.ExpectedAt(at));
    }

    // Not owned; the CXdrValidator that starts the check holds the reference.
    IXdrSchemaSet* m_schemas;
    std::vector<std::shared_ptr<const CXdrSchema>> m_pinned;
    std::set<std::wstring> m_ids;
    std::vector<IdReference> m_references;
};

} // namespace

// A null set is accepted here and answered with E_POINTER by Validate.
CXdrValidator::CXdrValidator(IXdrSchemaSet* schemas) : m_schemas(schemas) {}

HRESULT CXdrValidator::Validate(IXMLDOMDocument* document, CXmlSourceLocator& source, IXMLDOMParseError** error)
{
    // Tested before the other arguments so that *error can be set to null on every later return.
    if (!error)
        return E_POINTER;
    *error = nullptr;
    if (!document || !m_schemas)
        return E_POINTER;
    return HResultOfWork([&]() -> HRESULT {
        CComPtr<IXMLDOMElement> rootElement;
        ThrowIfFailed(document->get_documentElement(rootElement.put()));
        // A document without a root element has nothing to check and counts as valid.
        if (!rootElement)
            return S_OK;
        Node root;
        size_t counter = 0;
        Build(rootElement, root, counter);
        // A fault is the document's, not a failure of ours: it is answered as its parse error.
        try {
            CDocumentCheck(m_schemas).Run(root);
            return S_OK;
        } catch (const Fault& fault) {
            ValidationErrorInfo info;
            info.code = fault.code;
            info.reason = fault.reason;
            info.url = source.GetPath();
            // A Fault knows only its element, so a fault in an attribute is placed by the element
            // that has it or lacks it.
            const XmlSourcePosition position = source.Locate(fault.index);
            info.line = position.line;
            info.linePos = position.linePos;
            info.filePos = position.filePos;
            info.sourceText = position.lineText;
            HRESULT hr = CValidationParseError::Create(info, error);
            // S_FALSE passes SUCCEEDED, so a caller must compare with S_OK to know that the
            // document is valid. If the error object cannot be made, that failure is returned
            // instead.
            return FAILED(hr) ? hr : S_FALSE;
        }
    });
}
