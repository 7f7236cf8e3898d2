#pragma once
// Decides whether two subtrees carry the same attribute data, whatever the order of elements and
// attributes, their namespace declarations and their text.
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

#include <string>
#include <vector>

class CXMLComparer {
public:
    CXMLComparer() = default;
    virtual ~CXMLComparer() = default;

    // Null nodes and DOM failures raise _com_error.
    bool Compare(IXMLDOMNode* a, IXMLDOMNode* b);

private:
    static void Collect(IXMLDOMNode* node, const std::wstring& path, bool isStart, std::vector<std::wstring>& entries);
};
