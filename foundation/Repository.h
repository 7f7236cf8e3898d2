#pragma once
// The key-value repository of the data set. Keys order code unit by code unit, so the saved
// block does not depend on the machine's locale.
#include "foundation/IRepository.h"

#include <map>

class CRepository : public IRepository {
public:
    CRepository() = default;

    void SetValue(const _bstr_t& key, const VARIANT& value) override;
    _variant_t GetValue(const _bstr_t& key) override;
    void Save(CStreamWrapper& stream) override;
    void Load(CStreamWrapper& stream) override;
    bool IsDirty() override;
    void ClearDirty() override;

private:
    struct KeyLess {
        bool operator()(const _bstr_t& a, const _bstr_t& b) const;
    };

    std::map<_bstr_t, _variant_t, KeyLess> m_values;
    bool m_dirty = true;
};
