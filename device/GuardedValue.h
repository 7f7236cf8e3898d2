#pragma once
// One text of the device's data set behind the device class's value lock. The persistence
// manager reads and writes it on the frame's thread while the device worker writes it, so each of
// its operations holds the lock for that one copy and takes no other lock meanwhile.
#include <windows.h>

#include "foundation/CriticalSection.h"
#include "foundation/IPersistence.h"
#include "foundation/StringObject.h"

class CGuardedValue : public IPersistence {
public:
    CGuardedValue() : m_lock(nullptr) {}

    // The owner's lock; set once, before the value is used.
    void SetLock(CCriticalSection* lock) { m_lock = lock; }

    _bstr_t GetValue() const;
    // Only a different text marks the value modified.
    void SetValue(const _bstr_t& text);

    void LoadFromXML(const _bstr_t& text) override;
    _bstr_t WriteToXML() override;
    bool IsModified() override;
    void ClearModified() override;

private:
    CCriticalSection* m_lock;
    CStringObject m_value;
};
