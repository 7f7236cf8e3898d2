#pragma once
// The process-wide maker of validators from Validator elements; the texts of its messages come
// from the text provider of the control that initialised last, among the controls still alive.
#include <msxml2.h>

#include <vector>

#include "gui/framework/validators/CValidatorTextRelay.h"
#include "gui/framework/validators/IValidator.h"

class ITextResource;

class CValidatorFactory {
public:
    CValidatorFactory() = default;
    CValidatorFactory(const CValidatorFactory&) = delete;
    CValidatorFactory& operator=(const CValidatorFactory&) = delete;

    static CValidatorFactory& Instance();

    // The provider of the control that initialised now; null is ignored.
    void SetTextResource(ITextResource* texts);
    // A provider that goes: the one given before it serves again.
    void ForgetTextResource(ITextResource* texts);
    // The newest provider still alive, null when none.
    ITextResource* GetTextResource() const { return m_texts.empty() ? nullptr : m_texts.back(); }
    // The validator of the ControlData node's Validator child, owned by the caller; null when there
    // is none or it cannot be built.
    IValidator* Create(IXMLDOMNode* controlData);

private:
    // In the order of the controls' Init, the newest last; a provider is there once.
    std::vector<ITextResource*> m_texts;
    // What the validators hold: it outlives every provider.
    CValidatorTextRelay m_relay{m_texts};
};
