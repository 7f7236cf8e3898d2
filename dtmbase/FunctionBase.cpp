/*
 * Decides availability in three steps: the enabled flag, the allowed phases, then the online
 * requirement against the DTM state at that moment. The label is kept as given and turned into
 * language text when it is asked for.
 */
#include "dtmbase/FunctionBase.h"

#include "dtmbase/DTMStateMachine.h"
#include "dtmbase/IDTMStatus.h"
#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupport.h"

#include <algorithm>

CFunctionBase::CFunctionBase(long functionId)
    : m_id(functionId),
      m_enabled(true),
      m_status(nullptr),
      m_onlineRequirement(OnlineRequirement::Always),
      m_label(L""),
      m_hasLabel(false)
{
}

CFunctionBase::~CFunctionBase() = default;

long CFunctionBase::GetId()
{
    return m_id;
}

bool CFunctionBase::IsAvailable(long operationPhase)
{
    if (!m_enabled)
        return false;
    // Phase 0 is a phase the frame named but the DTM did not recognise: no restriction applies.
    const bool phaseAllowed = operationPhase == 0 || m_allowedPhases.empty() ||
                              std::find(m_allowedPhases.begin(), m_allowedPhases.end(), operationPhase) !=
                                  m_allowedPhases.end();
    if (!phaseAllowed)
        return false;
    // Without a status provider IsOnline gives false, so an online-only function is then
    // unavailable and an offline-only one available.
    switch (m_onlineRequirement) {
    case OnlineRequirement::OnlineOnly:
        return IsOnline();
    case OnlineRequirement::OfflineOnly:
        return !IsOnline();
    default:
        return true;
    }
}

bool CFunctionBase::IsVisible(long)
{
    return true;
}

bool CFunctionBase::IsChecked(long)
{
    return false;
}

bool CFunctionBase::HasLabel()
{
    return m_hasLabel;
}

_bstr_t CFunctionBase::GetLabel()
{
    CLanguageSupport* language = GetLanguageSupport();
    // Looked up on each call, so the text follows the language support's present content.
    if (language && language->HasText(m_label))
        return language->GetText(m_label);
    return m_label;
}

void CFunctionBase::SetStatusProvider(IDTMStatus* status)
{
    m_status = status;
}

void CFunctionBase::SetOnlineRequirement(long requirement)
{
    m_onlineRequirement = requirement;
}

void CFunctionBase::SetLabel(const _bstr_t& label)
{
    // A null or empty label becomes an empty string, yet still counts as set: HasLabel then makes
    // UpdateStatus write the empty text.
    m_label = label.length() ? label : _bstr_t(L"");
    m_hasLabel = true;
}

bool CFunctionBase::IsOnline()
{
    // Read anew each time: the state moves on other threads.
    return m_status && CDTMStateMachine::IsOnlineState(m_status->GetState());
}
