#pragma once
// Finds where an element stands in the text that a document was loaded from, so that a
// validation error can name its line like a parse error. The DOM keeps no positions, so the text
// is scanned again: the n-th start tag in the text is the n-th element in document order.
#include <string>

struct XmlSourcePosition {
    long line = 0;      // from 1; 0 when unknown
    long linePos = 0;   // column of the "<", from 1
    long filePos = 0;   // characters before the "<"
    std::wstring lineText;
};

enum class PrefixScan { AllDeclared, Undeclared, CannotFollow };

class CXmlSourceLocator {
public:
    static CXmlSourceLocator FromText(const std::wstring& text);
    // The file is read only when a position is asked for; an unreadable file gives no positions.
    static CXmlSourceLocator FromFile(const std::wstring& path);

    // The position of the start tag of the element with that document-order index (from 0).
    XmlSourcePosition Locate(size_t elementIndex);
    // The first element or attribute name, in text order, whose prefix no declaration in scope
    // binds (the document type's default attributes included): its prefix and the position of
    // its start tag. CannotFollow when the text could not be read, or holds markup the scan
    // cannot follow to its end (the position then tells where). The text is checked because a
    // parser need not keep a trace of a prefix it could not resolve.
    PrefixScan FindUndeclaredPrefix(std::wstring& prefix, XmlSourcePosition& position);
    // After FindUndeclaredPrefix: the start tags the text showed, which are all the document's
    // elements unless an entity's replacement added some the text does not show.
    size_t StartTagCount() const { return m_startTags; }
    // For a text the parser refused without saying where: the first fault of form the text
    // shows (markup left open, an end tag that closes another element, an element left open, a
    // '<' in an attribute value, a '&' that starts no reference), in words, and where it stands.
    // False when it shows none of these.
    bool FindMalformation(std::wstring& reason, XmlSourcePosition& position);
    // The path of a file source, else empty.
    const std::wstring& GetPath() const { return m_path; }

private:
    void ReadFile();
    XmlSourcePosition PositionAt(size_t offset) const;

    std::wstring m_text;
    std::wstring m_path;
    bool m_read = true;
    size_t m_startTags = 0;
};
