#pragma once
// The user information that the frame hands over in IDtm::Config, and the user level it names
// (an observer may not set parameters).
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

#include <comutil.h>

class CUserInfo {
public:
    CUserInfo();
    virtual ~CUserInfo();
    CUserInfo(const CUserInfo&) = delete;
    CUserInfo& operator=(const CUserInfo&) = delete;

    // Loads the text with validation and the FDT prefixes; it must declare the user-information
    // namespace. Only a document that passes all of this replaces the one held: a refused one
    // must not decide the user level. Failures are CBaseExceptions located here.
    void LoadFromXML(const _bstr_t& xml);
    // 0 (observer) while no document is held; else //@userLevel through UserLevelFromString.
    long GetUserLevel();

private:
    CComPtr<IXMLDOMDocument2> m_document;
};
