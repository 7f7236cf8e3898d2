#include "dtmbase/BusInformation.h"

#include "foundation/CatchConvention.h"

CBusInformation::CBusInformation() : m_modified(true) {}

CBusInformation::~CBusInformation() = default;

void CBusInformation::LoadFromXML(const _bstr_t& xml)
{
    CatchAndRethrow(CODE_SITE(L"CBusInformation::ReadFromXML"), [&]() {
        Parse(xml);
        m_modified = false;
    });
}

_bstr_t CBusInformation::WriteToXML()
{
    return GetXML();
}

bool CBusInformation::IsModified()
{
    return m_modified;
}

void CBusInformation::ClearModified()
{
    m_modified = false;
}
