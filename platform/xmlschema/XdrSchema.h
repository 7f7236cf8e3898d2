#pragma once
// One XDR schema ("urn:schemas-microsoft-com:xml-data"), read into the declarations that the
// validator walks. A schema is immutable once read and is shared between threads.
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"
#include "platform/xmlschema/XdrDataTypes.h"

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A type name of a schema resolved to its namespace; unprefixed names are in the schema's own.
struct XdrName {
    std::wstring ns;
    std::wstring local;
    std::wstring written;  // as the schema writes it, for messages
};

struct XdrAttributeType {
    std::wstring name;
    XdrDataType type;
    bool required = false;
    bool hasDefault = false;
    std::wstring defaultValue;
};

// An <attribute> of an element type; its own required and default take precedence.
struct XdrAttributeUse {
    XdrName type;
    bool local = false;  // names an AttributeType of the element type itself
    bool requiredSet = false;
    bool required = false;
    bool hasDefault = false;
    std::wstring defaultValue;
};

enum class XdrOrder { Seq, One, Many };
enum class XdrContent { Empty, TextOnly, EltOnly, Mixed };

const unsigned kXdrUnbounded = UINT_MAX;

// An <element> reference or a <group> of particles (the element type's own content is a group).
struct XdrParticle {
    bool isGroup = false;
    XdrName element;
    XdrOrder order = XdrOrder::Seq;
    std::vector<XdrParticle> items;
    unsigned minOccurs = 1;
    unsigned maxOccurs = 1;
};

struct XdrElementType {
    std::wstring name;
    XdrContent content = XdrContent::Mixed;
    bool open = true;
    XdrDataType type;
    std::map<std::wstring, XdrAttributeType> localAttributes;
    std::vector<XdrAttributeUse> attributes;
    XdrParticle model;
};

class CXdrSchema {
public:
    // Reads the schema whose Schema element is root, for the namespace ns. Answers null with a
    // reason when the text is no XDR schema of the kind we support.
    static std::shared_ptr<const CXdrSchema> Read(IXMLDOMNode* root, const std::wstring& ns, std::wstring& reason);

    const std::wstring& GetNamespace() const { return m_namespace; }
    // The schema's text, from which the collection hands out a schema node.
    const std::wstring& GetText() const { return m_text; }
    const XdrElementType* FindElementType(const std::wstring& name) const;
    const XdrAttributeType* FindAttributeType(const std::wstring& name) const;

private:
    class CReader;

    std::wstring m_namespace;
    std::wstring m_text;
    std::map<std::wstring, XdrElementType> m_elementTypes;
    std::map<std::wstring, XdrAttributeType> m_attributeTypes;
};
