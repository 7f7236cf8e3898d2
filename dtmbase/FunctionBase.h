#pragma once
// The one concrete base of the DTM's functions: availability from an enabled flag, the allowed
// operation phases and an online requirement compared with the current DTM state.
#include "dtmbase/IFunction.h"

#include <vector>

class IDTMStatus;

namespace OnlineRequirement {
enum : long {
    OnlineOnly = 0,
    OfflineOnly = 1,
    Always = 2,
};
} // namespace OnlineRequirement

class CFunctionBase : public IFunction {
public:
    explicit CFunctionBase(long functionId);
    ~CFunctionBase() override;
    CFunctionBase(const CFunctionBase&) = delete;
    CFunctionBase& operator=(const CFunctionBase&) = delete;

    long GetId() override;
    bool IsAvailable(long operationPhase) override;
    bool IsVisible(long operationPhase) override;
    bool IsChecked(long operationPhase) override;
    bool HasLabel() override;
    // The language text when the label is a key the language support holds, else the label.
    _bstr_t GetLabel() override;

    // Given by the function registry at registration; not owned.
    void SetStatusProvider(IDTMStatus* status);
    // 0 online only, 1 offline only, 2 (or any other value) always.
    void SetOnlineRequirement(long requirement);
    void SetLabel(const _bstr_t& label);
    bool IsOnline();

private:
    const long m_id;
    std::vector<long> m_allowedPhases;
    bool m_enabled;
    IDTMStatus* m_status;
    long m_onlineRequirement;
    _bstr_t m_label;
    bool m_hasLabel;
};
