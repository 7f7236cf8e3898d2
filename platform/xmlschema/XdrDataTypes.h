#pragma once
// The XDR data types ("urn:schemas-microsoft-com:datatypes") that our schemas use, as a table of
// value checks.
#include <string>
#include <vector>

// The data type of an attribute or of an element's text: a dt:type name (empty: no type) and,
// for "enumeration", the dt:values.
struct XdrDataType {
    std::wstring name;
    std::vector<std::wstring> values;
};

class CXdrDataTypes {
public:
    static bool IsKnown(const std::wstring& name);
    // True when the text is a value of the type; a type without a name accepts every text.
    static bool IsValidValue(const XdrDataType& type, const std::wstring& text);
    // The white-space separated words of a dt:values or list value.
    static std::vector<std::wstring> SplitList(const std::wstring& text);
};
