#pragma once
// The process-wide maker of validators from Validator elements; the texts of its messages come
// from the text provider of the control that initialised last.
#include <msxml2.h>

#include "gui/framework/IValidator.h"

class ITextResource;

class CValidatorFactory {
public:
    static CValidatorFactory& Instance();

    // Null is ignored.
    void SetTextResource(ITextResource* texts);
    ITextResource* GetTextResource() const { return m_texts; }
    // The validator of the ControlData node's Validator child, owned by the caller; null when there
    // is none or it cannot be built.
    IValidator* Create(IXMLDOMNode* controlData);

private:
    ITextResource* m_texts = nullptr;
};
