#pragma once
// One persisted, change-tracked text of the data set (a parameter value, the device-type name).
#include "foundation/CriticalSection.h"
#include "foundation/IPersistence.h"

#include <windows.h>

class CStringObject : public IPersistence {
public:
    CStringObject();
    ~CStringObject() override;
    CStringObject(const CStringObject&) = delete;
    CStringObject& operator=(const CStringObject&) = delete;

    _bstr_t GetValue() const;
    // Only a different text replaces the value and marks the object modified.
    void SetValue(const _bstr_t& text);

    // The text of a StringObject element when the text is such a document, else the text itself;
    // never fails. Clears the modified mark.
    void LoadFromXML(const _bstr_t& text) override;
    // The stored text as it is: the data set holds plain texts.
    _bstr_t WriteToXML() override;
    bool IsModified() override;
    void ClearModified() override;

private:
    // The value may be read on another thread than the one that sets it.
    mutable CCriticalSection m_lock;
    _bstr_t m_value;
    bool m_modified;
};
