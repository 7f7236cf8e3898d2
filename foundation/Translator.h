#pragma once
// Replaces attribute values of the form "{key}" by the language text of the key.
#include <windows.h>
#include <msxml2.h>

class CTranslator {
public:
    CTranslator() = default;
    virtual ~CTranslator() = default;

    // Visits every attribute of the node's whole document, not only the node's subtree.
    void TranslateAttributeValues(IXMLDOMNode* node);
};
