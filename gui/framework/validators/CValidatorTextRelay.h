#pragma once
// The text source the factory's validators hold: it lives as long as the factory and answers
// with the provider of the control that initialised last among those still alive, so that a
// validator never reaches the provider of a control that has gone.
#include <vector>

#include "gui/framework/ITextResource.h"

class CValidatorTextRelay : public ITextResource {
public:
    // providers: the factory's, in the order of the controls' Init, the newest last.
    explicit CValidatorTextRelay(const std::vector<ITextResource*>& providers) : m_providers(providers) {}

    // Empty while no provider is alive.
    _bstr_t GetTextByKey(const _bstr_t& key) override;
    _bstr_t GetTextById(int id) override;

private:
    ITextResource* Newest() const { return m_providers.empty() ? nullptr : m_providers.back(); }

    const std::vector<ITextResource*>& m_providers;
};
