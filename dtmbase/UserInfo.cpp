#include "dtmbase/UserInfo.h"

#include "dtmbase/FdtEnumerations.h"
#include "foundation/CatchConvention.h"
#include "foundation/FdtCommonNamespaceManager.h"
#include "foundation/XMLLoader.h"
#include "foundation/XMLUtilities.h"

namespace {

const wchar_t* const UserInformationNamespace = L"x-schema:FDTUserInformationSchema.xml";
const long Observer = 0;

} // namespace

CUserInfo::CUserInfo() {}

CUserInfo::~CUserInfo() {}

void CUserInfo::LoadFromXML(const _bstr_t& xml)
{
    CatchAndRethrow(CODE_SITE(L"CUserInfo::LoadFromXML"), [&] {
        CComPtr<IXMLDOMDocument2> loaded;
        GetXMLLoader()->LoadFromString(loaded, xml, true, GetFdtCommonNamespaceManager());
        GetXMLLoader()->CheckNamespace(loaded, UserInformationNamespace);
        m_document = loaded;
    });
}

long CUserInfo::GetUserLevel()
{
    if (!m_document)
        return Observer;
    long level = Observer;
    // A document that cannot be read counts as the level with the fewest rights.
    CatchAndLog(CODE_SITE(L"CUserInfo::GetUserLevel"), [&] {
        level = UserLevelFromString(CXMLUtilities::GetNodeValue(m_document, L"//@userLevel", false));
    });
    return level;
}
