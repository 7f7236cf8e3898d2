#pragma once
// An object that belongs to the data set: it writes itself as text and reads itself back.
#include <comdef.h>

class IPersistence {
public:
    virtual ~IPersistence() = default;
    virtual void LoadFromXML(const _bstr_t& text) = 0;
    virtual _bstr_t WriteToXML() = 0;
    virtual bool IsModified() = 0;
    virtual void ClearModified() = 0;
};
