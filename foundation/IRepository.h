#pragma once
// A key-to-VARIANT store that is saved with the data set.
#include <comdef.h>

class CStreamWrapper;

class IRepository {
public:
    virtual ~IRepository() = default;
    virtual void SetValue(const _bstr_t& key, const VARIANT& value) = 0;
    virtual _variant_t GetValue(const _bstr_t& key) = 0;
    virtual void Save(CStreamWrapper& stream) = 0;
    virtual void Load(CStreamWrapper& stream) = 0;
    virtual bool IsDirty() = 0;
    virtual void ClearDirty() = 0;
};
