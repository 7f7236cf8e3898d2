#pragma once
// What every edit model shares: its binding to the DTM's services and the texts it was given.
#include "Tav2UrxBasicDTMGUI.h"
#include "YorlanSatellite01.h"
#include "gui/framework/IUIEditModel.h"
#include "platform/com/ComPtr.h"

class CEditModelBase : public IUIEditModel {
public:
    CEditModelBase() = default;
    ~CEditModelBase() override = default;
    CEditModelBase(const CEditModelBase&) = delete;
    CEditModelBase& operator=(const CEditModelBase&) = delete;

    void Update(long, const _bstr_t&) override {}
    void Init(IUIController* controller, ITextResource* texts, IDtm* dtm, const _bstr_t& invokeId) override;
    void Detach() override;
    bool HandleEvent(CUIEventBase*) override { return false; }
    void ShowHelp(int, int) override {}
    void SetFunctionCall(const _bstr_t& functionCall) override { m_functionCall = functionCall; }
    void SetUserLevel(const _bstr_t& level) override { m_userLevel = level; }

protected:
    IUIController* m_controller = nullptr;
    CComPtr<IDTMExtendedServices> m_extendedServices;
    CComPtr<IDTMBaseServices> m_baseServices;
    _bstr_t m_invokeId;
    ITextResource* m_texts = nullptr;
    _bstr_t m_functionCall;
    _bstr_t m_userLevel;
};
