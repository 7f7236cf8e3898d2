/*
 * Answers the events that views and frame raise, and passes device notices on to views that are
 * not shown. HandleEvent guards HandleRow, which picks the action by event type: create a view,
 * run a frame command, or read or write a value by its tag. Update works in the other direction,
 * first settling the pending operation and then reacting to particular codes. The controller is
 * the shared state of both paths, holding the active view, the mode and the pending operation.
 */
#include "gui/screens/CEditModel.h"

#include "device/DeviceOperation.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "gui/framework/hosting/Tav2UrxBasicDTMGUIResource.h"
#include "gui/framework/events/CActionEvent.h"
#include "gui/framework/events/CBitEnumGetEvent.h"
#include "gui/framework/events/CBitEnumSetEvent.h"
#include "gui/framework/events/CCheckBoxEvent.h"
#include "gui/framework/events/CGenericGetEvent.h"
#include "gui/framework/events/CRadioGetEvent.h"
#include "gui/framework/events/CRadioSetEvent.h"
#include "gui/framework/CUIController.h"
#include "gui/framework/events/CViewRequestEvent.h"
#include "gui/framework/IApplicationView.h"
#include "gui/framework/IconCache.h"
#include "gui/framework/UIHelpers.h"
#include "gui/screens/ViewTable.h"

namespace {

// The notification codes the main control routes itself.
constexpr long kPollDone = DeviceNotice::NoticeOf(DeviceOperation::kPoll);
constexpr long kOperationCancelled = DeviceNotice::NoticeOf(DeviceOperation::kCancel);
constexpr long kPstScheduleApplied = DeviceNotice::NoticeOf(DeviceOperation::kWritePstSchedule);
constexpr long kUploadDone = DeviceNotice::NoticeOf(DeviceOperation::kUpload);
// A failure code, unlike the notices above; the value sent with it is the number of the operation
// that failed.
constexpr long kDownloadFailed = DeviceResult::kInvalidInput;
// The value of kDownloadFailed that names the data set's download.
constexpr int kDataSetDownload = DeviceOperation::kDownload;
// The views that hear the upload and the PST schedule while not shown.
constexpr long kPstView = 1;
constexpr long kUrxSetupView = 6;
// The navigation toggle's icon in the icon library.
constexpr int kNavigationIcon = 27;

// The value of a read as a long into the event; a value that is no number fails the event.
template <class Event>
void ReadLong(CDeviceEditModelBase& model, Event* event)
{
    // Read outside the try block: only a failed conversion marks the event with an error, while an
    // exception from the read itself goes up to HandleEvent.
    const _variant_t value = model.GetValue(event->GetTag());
    try {
        event->SetValue(ValueLong(value));
    } catch (...) {
        event->SetError(L"invalid value.");
    }
}

// The success code of the operation a failure names by its number; -1 when the value is no number.
long FailedOperationCode(const _bstr_t& value)
{
    // A failure carries a plain operation number, while the pending operation is kept as a notice
    // code. Converting the one into the other lets Update compare them.
    try {
        return DeviceNotice::NoticeOf(
            CConversions::string_to_int(value.length() ? static_cast<const wchar_t*>(value) : L"", 10));
    } catch (...) {
        return -1;
    }
}

} // namespace

void CEditModel::InitUI()
{
    // Nothing is built without a controller. The navigation and toolbar areas are optional, and
    // each is used only when the controller returns one.
    if (!m_controller)
        return;
    m_controller->LoadLayout(LoadXmlResource(IDR_LAYOUTDESCRIPTION));
    SetIdentification(L"Pelgar Trelun");
    if (INavigationArea* navigation = m_controller->GetNavigationArea()) {
        navigation->ShowIcons(true);
        navigation->ExpandAll();
    }
    if (IToolbarArea* toolbar = m_controller->GetToolbarArea())
        toolbar->AddButtonFromIcon(kToggleNavigation, GetCachedIcon(kNavigationIcon), 1, L"Toggle navigation tree");
    AddAboutButton(kAbout);
    m_controller->HideActionArea(true);
    m_controller->SetNavigationWidthDivisor(4);
}

bool CEditModel::HandleEvent(CUIEventBase* event)
{
    // Declared outside the lambda, so the answer stays false when HandleRow throws.
    bool answer = false;
    if (!event)
        return answer;
    CatchAndLog(CODE_SITE(L"CEditModel::HandleEvent"), [&] { answer = HandleRow(event); });
    return answer;
}

// The casts are unchecked and rely on m_type matching the class of the event. True means that the
// type is known here, not that something was done: a view id without a factory also returns true.
bool CEditModel::HandleRow(CUIEventBase* event)
{
    switch (event->m_type) {
    case kViewRequestEvent: {
        const long viewId = static_cast<CViewRequestEvent*>(event)->GetViewId();
        if (ViewFactory factory = FindViewFactory(viewId))
            factory(m_controller, m_texts, viewId);
        return true;
    }
    case kActionEvent: {
        auto* action = static_cast<CActionEvent*>(event);
        // Check state 0 hides the navigation and any other state shows it. Without a controller
        // the toggle does nothing.
        if (action->GetCommandId() == kToggleNavigation && m_controller)
            m_controller->HideNavigation(action->GetCheckState() == 0);
        else if (action->GetCommandId() == kAbout)
            ShowAbout();
        return true;
    }
    case kViewActivatedEvent:
        return OnViewActivated(event);
    case kTextDataGetEvent:
        return OnTextRead(event);
    case kTextDataSetEvent:
        return OnTextWrite(event);
    case kComboBoxSetEvent:
        return OnComboWrite(event);
    case kComboBoxGetEvent:
        return OnComboRead(event);
    case kBitEnumSetEvent: {
        auto* write = static_cast<CBitEnumSetEvent*>(event);
        // An invalid entry is dropped without a write, but still counts as handled.
        if (write->IsValid())
            SetValue(write->GetTag(), _variant_t(CConversions::ulong_to_string(write->GetValue())));
        return true;
    }
    case kBitEnumGetEvent:
        ReadLong(*this, static_cast<CBitEnumGetEvent*>(event));
        return true;
    case kCommandEvent:
        return OnCommand(event);
    case kCheckBoxSetEvent: {
        // One event class serves both directions for check boxes. Like the other writes in this
        // switch, the number is stored as decimal text.
        auto* write = static_cast<CCheckBoxEvent*>(event);
        SetValue(write->GetTag(), _variant_t(CConversions::int_to_string(write->GetValue())));
        return true;
    }
    case kCheckBoxGetEvent:
        ReadLong(*this, static_cast<CCheckBoxEvent*>(event));
        return true;
    case kStaticTextEvent:
        return OnStaticText(event);
    case kRadioGetEvent:
        ReadLong(*this, static_cast<CRadioGetEvent*>(event));
        return true;
    case kRadioSetEvent: {
        auto* write = static_cast<CRadioSetEvent*>(event);
        SetValue(write->GetTag(),
                 _variant_t(CConversions::uint_to_string(static_cast<unsigned int>(write->GetValue()))));
        return true;
    }
    case kGenericGetEvent: {
        auto* read = static_cast<CGenericGetEvent*>(event);
        read->SetValue(ValueText(GetValue(read->GetTag())));
        return true;
    }
    // False tells the caller that the event type has no handling here.
    default:
        return false;
    }
}

// Routes one device notice. The active view is left out of the forwarding below, which serves only
// views in the background.
void CEditModel::Update(long code, const _bstr_t& value)
{
    CatchAndLog(CODE_SITE(L"CEditModel::Update"), [&] {
        if (!m_controller)
            return;
        const long active = m_controller->GetActiveViewId();
        long pendingView = -1;
        // An operation ends in three ways: by any cancel notice, by its own success code, or by a
        // negative code whose value names it. For a pending upload these are kOperationCancelled,
        // kUploadDone, or a failure carrying the number of kUpload. The value is parsed only for
        // negative codes.
        if (m_controller->IsOperationPending() &&
            (code == kOperationCancelled || code == m_controller->GetPendingOperationCode() ||
             (code < 0 && FailedOperationCode(value) == m_controller->GetPendingOperationCode()))) {
            pendingView = m_controller->GetPendingOperationViewId();
            // Cleared before the view is told, so that an operation the view starts from OnNotify
            // is not wiped out again.
            m_controller->SetPendingOperation(false, -1, -1);
            if (pendingView != active) {
                NotifyView(pendingView, code, value);
                // The active view did not start the operation, but its state is refreshed now that
                // nothing is pending.
                UpdateActiveViewState();
            }
        }
        switch (code) {
        case kPollDone: {
            const long mode = m_controller->GetCurrentMode();
            // Polls repeat, so the view is refreshed only when the mode differs from the one last
            // seen.
            if (mode != m_lastMode) {
                m_lastMode = mode;
                UpdateActiveViewState();
            }
            break;
        }
        case kPstScheduleApplied:
            // A view that was just told as the owner of the pending operation is skipped, or it
            // would hear the same notice twice.
            for (long view : {kPstView, kUrxSetupView})
                if (view != active && view != pendingView)
                    NotifyView(view, code, value);
            break;
        case kUploadDone:
            // The limits are marked valid and the validation is reset before the views hear of the
            // upload, so they react to the new state.
            SetFrictionLimitsValid(true);
            m_controller->ResetValidation();
            for (long view : {kPstView, kUrxSetupView})
                if (view != active)
                    NotifyView(view, code, value);
            break;
        case kDownloadFailed:
            // Other operations can fail with the same code, so the number in the value decides;
            // only the data set's download has the views validated.
            if (CConversions::string_to_int(value.length() ? static_cast<const wchar_t*>(value) : L"", 10) ==
                kDataSetDownload)
                m_controller->ValidateAllViews(-1);
            break;
        default:
            break;
        }
    });
}

void CEditModel::NotifyView(long viewId, long code, const _bstr_t& value)
{
    // Checked here as well, because this method is public and can be called outside Update.
    if (!m_controller)
        return;
    if (IApplicationView* view = m_controller->GetView(viewId))
        view->OnNotify(code, value);
}

void CEditModel::UpdateActiveViewState()
{
    // Relies on the caller for a controller that is not null; Update checks it first. No active
    // view means nothing to refresh.
    if (IApplicationView* view = m_controller->GetView(m_controller->GetActiveViewId()))
        view->UpdateViewState(true);
}
