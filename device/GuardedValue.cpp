#include "device/GuardedValue.h"

#include "foundation/AutoLock.h"

_bstr_t CGuardedValue::GetValue() const
{
    CAutoLock lock(m_lock);
    return m_value.GetValue();
}

void CGuardedValue::SetValue(const _bstr_t& text)
{
    CAutoLock lock(m_lock);
    m_value.SetValue(text);
}

void CGuardedValue::LoadFromXML(const _bstr_t& text)
{
    // Parsed outside the lock: the XML loader has a lock of its own.
    CStringObject parsed;
    parsed.LoadFromXML(text);
    const _bstr_t value = parsed.GetValue();
    CAutoLock lock(m_lock);
    m_value.SetValue(value);
    m_value.ClearModified();
}

_bstr_t CGuardedValue::WriteToXML()
{
    CAutoLock lock(m_lock);
    return m_value.WriteToXML();
}

bool CGuardedValue::IsModified()
{
    CAutoLock lock(m_lock);
    return m_value.IsModified();
}

void CGuardedValue::ClearModified()
{
    CAutoLock lock(m_lock);
    m_value.ClearModified();
}
