#pragma once
// The test view (one data-bound control of each kind below the common header) in a test control
// whose edit model reads and writes the fake DTM's items through IDTMBaseServices.
#include <windows.h>

#include <comdef.h>

#include <string>
#include <vector>

#include "FakeDtm.h"
#include "foundation/Conversions.h"
#include "TestHostedControl.h"
#include "TestViewResource.h"
#include "gui/framework/CApplicationViewBase.h"
#include "gui/framework/events/CBitEnumGetEvent.h"
#include "gui/framework/events/CBitEnumSetEvent.h"
#include "gui/framework/events/CCheckBoxEvent.h"
#include "gui/framework/events/CComboBoxGetEvent.h"
#include "gui/framework/events/CComboBoxSetEvent.h"
#include "gui/framework/events/CCommandEvent.h"
#include "gui/framework/controls/CDtmBitEnumControl.h"
#include "gui/framework/controls/CDtmButtonControl.h"
#include "gui/framework/controls/CDtmCheckBox.h"
#include "gui/framework/controls/CDtmComboBoxControl.h"
#include "gui/framework/controls/CDtmListControl.h"
#include "gui/framework/controls/CDtmProgressBarControl.h"
#include "gui/framework/controls/CDtmRadioControl.h"
#include "gui/framework/controls/CDtmTextControl.h"
#include "gui/framework/events/CGenericGetEvent.h"
#include "gui/framework/events/CRadioGetEvent.h"
#include "gui/framework/events/CRadioSetEvent.h"
#include "gui/framework/events/CStaticTextEvent.h"
#include "gui/framework/events/CTextDataGetEvent.h"
#include "gui/framework/events/CTextDataSetEvent.h"
#include "gui/framework/UIHelpers.h"

namespace testgui {

enum TestControlId : long {
    kTestText = 10,
    kTestCombo = 11,
    kTestCheck = 12,
    kTestRadio = 13,
    kTestBits = 14,
    kTestButton = 15,
    kTestList = 16,
    kTestBar = 17,
};

class CTestView : public CApplicationViewBase<CTestView, IDD_TESTVIEW> {
public:
    BEGIN_MSG_MAP(CTestView)
        MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialogMessage)
        CHAIN_MSG_MAP(CApplicationViewCore)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    long requiredModeMask = 512;
    bool applySetting = true;

    LRESULT OnInitDialogMessage(UINT, WPARAM, LPARAM, BOOL&)
    {
        const LRESULT result = CApplicationViewCore::OnInitDialog();
        m_requiredModeMask = requiredModeMask;
        m_operationControls.push_back(::GetDlgItem(m_hWnd, IDC_TEST_BUTTON));
        SaveOperationControlsState();
        return result;
    }
    void OnInitView() override
    {
        CApplicationViewCore::OnInitView();
        auto* text = new CDtmTextControl(kTestText, this, m_pController);
        text->Attach(nullptr, Item(IDC_TEST_TEXT_ICON), Item(IDC_TEST_TEXT), Item(IDC_TEST_TEXT_UNIT));
        RegisterControl(text);
        auto* combo = new CDtmComboBoxControl(kTestCombo, this, m_pController);
        combo->Attach(nullptr, Item(IDC_TEST_COMBO_ICON), Item(IDC_TEST_COMBO), nullptr);
        RegisterControl(combo);
        auto* check = new CDtmCheckBox(kTestCheck, this, m_pController);
        check->Attach(Item(IDC_TEST_CHECK));
        RegisterControl(check);
        auto* radio = new CDtmRadioControl(kTestRadio, this, m_pController);
        std::vector<CRadioItem*> radioItems;
        AppendRadioItemCopy(radioItems, 4, Item(IDC_TEST_RADIO_4));
        AppendRadioItemCopy(radioItems, 3, Item(IDC_TEST_RADIO_3));
        radio->SetRadioItems(radioItems);
        for (CRadioItem* item : radioItems)
            delete item;
        RegisterControl(radio);
        auto* bits = new CDtmBitEnumControl(kTestBits, this, m_pController);
        std::vector<CBitEnumItem*> bitItems;
        AppendBitEnumItemCopy(bitItems, L"5100", 0, Item(IDC_TEST_BIT_0));
        AppendBitEnumItemCopy(bitItems, L"5101", 1, Item(IDC_TEST_BIT_1));
        AppendBitEnumItemCopy(bitItems, L"5102", 2, Item(IDC_TEST_BIT_2));
        bits->SetBitItems(bitItems);
        for (CBitEnumItem* item : bitItems)
            delete item;
        RegisterControl(bits);
        auto* button = new CDtmButtonControl(kTestButton, this, m_pController);
        button->Attach(Item(IDC_TEST_BUTTON));
        RegisterControl(button);
        auto* list = new CDtmListControl(kTestList, this, m_pController);
        LVCOLUMNW column = {};
        column.mask = LVCF_WIDTH;
        column.cx = 120;
        ::SendMessageW(Item(IDC_TEST_LIST), LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        list->Attach(Item(IDC_TEST_LIST));
        RegisterControl(list);
        auto* bar = new CDtmProgressBarControl(kTestBar, this, m_pController);
        bar->Attach(Item(IDC_TEST_BAR), Item(IDC_TEST_BAR_VALUE), Item(IDC_TEST_BAR_LOW), Item(IDC_TEST_BAR_HIGH));
        RegisterControl(bar);
        if (applySetting)
            ApplyViewSetting(LoadXmlResource(IDR_TESTVIEWSETTING));
        bar->SetRange(L"mA", 4, 20);
    }

    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    template <class Control>
    Control* Get(long id)
    {
        return dynamic_cast<Control*>(GetControl(id));
    }
    std::vector<HWND>& OperationControls() { return m_operationControls; }
};

// Answers the controls' events from the fake DTM's items, as the device's edit models do.
class CViewTestEditModel : public CRecordingEditModel {
public:
    CTestView* view = nullptr;
    bool createView = true;
    long requiredModeMask = 512;
    std::vector<std::wstring> failingReads;  // tags whose reads the model answers as failed

    void InitUI() override
    {
        if (!createView || !m_controller)
            return;
        view = new CTestView;
        view->requiredModeMask = requiredModeMask;
        view->SetController(m_controller);
        view->SetViewId(0);
        if (!view->Create(m_controller->GetParentWindow())) {
            delete view;
            view = nullptr;
            return;
        }
        view->OnInitView();
        m_controller->RegisterView(0, view);
        m_controller->ActivateView(0);
        m_controller->HideNavigation(true);
    }
    bool HandleEvent(CUIEventBase* event) override
    {
        eventTypes.push_back(event->m_type);
        switch (event->m_type) {
        case kTextDataGetEvent: {
            auto* get = static_cast<CTextDataGetEvent*>(event);
            return Read(get->GetTag(), event, [&](const _bstr_t& v) { get->SetValue(v); });
        }
        case kStaticTextEvent: {
            auto* get = static_cast<CStaticTextEvent*>(event);
            return Read(get->GetTag(), event, [&](const _bstr_t& v) { get->SetValue(v); });
        }
        case kGenericGetEvent: {
            auto* get = static_cast<CGenericGetEvent*>(event);
            return Read(get->GetTag(), event, [&](const _bstr_t& v) { get->SetValue(v); });
        }
        case kComboBoxGetEvent: {
            auto* get = static_cast<CComboBoxGetEvent*>(event);
            return Read(get->GetTag(), event, [&](const _bstr_t& v) { get->GetChoices().SelectByTag(v); });
        }
        case kCheckBoxGetEvent: {
            auto* get = static_cast<CCheckBoxEvent*>(event);
            return Read(get->GetTag(), event, [&](const _bstr_t& v) { get->SetValue(CConversions::leading_long(v)); });
        }
        case kRadioGetEvent: {
            auto* get = static_cast<CRadioGetEvent*>(event);
            return Read(get->GetTag(), event, [&](const _bstr_t& v) { get->SetValue(CConversions::leading_long(v)); });
        }
        case kBitEnumGetEvent: {
            auto* get = static_cast<CBitEnumGetEvent*>(event);
            return Read(get->GetTag(), event, [&](const _bstr_t& v) { get->SetValue(CConversions::leading_long(v)); });
        }
        case kTextDataSetEvent: {
            auto* set = static_cast<CTextDataSetEvent*>(event);
            if (set->IsValid())
                Write(set->GetTag(), _variant_t(set->GetValue()));
            return true;
        }
        case kComboBoxSetEvent: {
            auto* set = static_cast<CComboBoxSetEvent*>(event);
            if (!set->GetChoice().IsDefault())
                Write(set->GetTag(), _variant_t(set->GetChoice().GetTag()));
            return true;
        }
        case kCheckBoxSetEvent: {
            auto* set = static_cast<CCheckBoxEvent*>(event);
            Write(set->GetTag(), _variant_t(std::to_wstring(set->GetValue()).c_str()));
            return true;
        }
        case kRadioSetEvent: {
            auto* set = static_cast<CRadioSetEvent*>(event);
            Write(set->GetTag(), _variant_t(std::to_wstring(set->GetValue()).c_str()));
            return true;
        }
        case kBitEnumSetEvent: {
            auto* set = static_cast<CBitEnumSetEvent*>(event);
            if (set->IsValid())
                Write(set->GetTag(), _variant_t(std::to_wstring(set->GetValue()).c_str()));
            return true;
        }
        case kCommandEvent: {
            auto* command = static_cast<CCommandEvent*>(event);
            Write(command->GetTag(), _variant_t());
            return true;
        }
        default:
            return CRecordingEditModel::HandleEvent(event);
        }
    }
    _variant_t GetValue(const _bstr_t& tag) override
    {
        _variant_t value;
        if (!m_baseServices)
            _com_issue_error(E_FAIL);
        const HRESULT hr = m_baseServices->GetItem(tag, &value);
        if (FAILED(hr))
            _com_issue_error(hr);
        return value;
    }
    void SetValue(const _bstr_t& tag, const VARIANT& value) override { Write(tag, value); }

private:
    template <class Show>
    bool Read(const _bstr_t& tag, CUIEventBase* event, Show show)
    {
        for (const std::wstring& failing : failingReads)
            if (failing == static_cast<const wchar_t*>(tag)) {
                event->SetError(L"The device did not answer");
                return true;
            }
        _variant_t value;
        if (!m_baseServices || FAILED(m_baseServices->GetItem(tag, &value)) || value.vt != VT_BSTR)
            return false;
        show(_bstr_t(value.bstrVal));
        return true;
    }
    void Write(const _bstr_t& tag, const VARIANT& value)
    {
        if (!m_baseServices)
            _com_issue_error(E_FAIL);
        VARIANT_BOOL accepted = VARIANT_FALSE;
        const HRESULT hr = m_baseServices->SetItem(tag, value, &accepted);
        if (FAILED(hr))
            _com_issue_error(hr);
    }
};

class CViewTestControl
    : public CHostedControl<CViewTestControl, ITavIIUrxDTMGUIView, &IID_ITavIIUrxDTMGUIView,
                            &CLSID_Tav2UrxDTMGUIView, IDD_TAVIIURXDTMGUIVIEW> {
public:
    static const wchar_t* ProgId() { return L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView"; }
    static HRESULT UpdateRegistry(BOOL) { return S_OK; }

    HRESULT FinalConstruct()
    {
        CHostedControl::FinalConstruct();
        SetEditModel(&model);
        return S_OK;
    }

    CViewTestEditModel model;
};

// The test control with the test view in the frame's container, bound to a fake DTM whose items
// describe an online device in Setup mode.
struct CContainedViewControl {
    frame::CControlContainer container;
    CViewTestControl* control = nullptr;
    CComPtr<IUnknown> unknown;
    CComPtr<fake::CFakeDtm> dtm = fake::CFakeDtm::Create();
    bool closed = false;

    CContainedViewControl()
    {
        dtm->items = {
            {L"1000", L"0"},     {L"1001", L"PV-1"},  {L"1002", L"Feed valve"}, {L"1003", L"4711"},
            {L"1004", L"99"},    {L"1005", L"0"},     {L"1009", L"0"},          {L"15000", L"1"},
            {L"20000", L"1"},    {L"5000", L"2.5"},   {L"6000", L"1"},          {L"5001", L"1"},
            {L"6001", L"3"},     {L"5100", L"1"},     {L"5101", L"0"},          {L"5102", L"1"},
            {L"12000", L"05"},   {L"2000", L"12.7"},
        };
    }
    bool Open(int width, int height, long requiredModeMask = 512)
    {
        CComObject<CViewTestControl>* created = nullptr;
        CComObject<CViewTestControl>::CreateInstance(&created);
        control = created;
        unknown = created->GetUnknown();
        control->model.requiredModeMask = requiredModeMask;
        control->model.fillsFrame = false;
        VARIANT_BOOL result = VARIANT_FALSE;
        return container.Open(width, height) && container.CreateControl(unknown) == S_OK &&
               container.Activate() == S_OK &&
               container.Init(L"invoke", CContainedTestControl::kCall, dtm, &result) == S_OK &&
               result == VARIANT_TRUE && control->model.view;
    }
    CTestView& View() { return *control->model.view; }
    IUIController& Controller() { return *control->model.view->GetController(); }
    // The DTM's count of invalid inputs: 1 raises it, any other value lowers it.
    int InvalidInputCount() const
    {
        int count = 0;
        for (const fake::SetItemCall& call : dtm->setItems)
            if (call.tag == L"15001")
                count += call.text == L"1" ? 1 : -1;
        return count;
    }
    std::vector<fake::SetItemCall> WritesOf(const wchar_t* tag) const { return dtm->WritesOf(tag); }
    void Close()
    {
        if (closed)
            return;
        closed = true;
        VARIANT_BOOL result = VARIANT_FALSE;
        container.PrepareToRelease(&result);
        container.Close();
    }
    ~CContainedViewControl() { Close(); }
};

} // namespace testgui
