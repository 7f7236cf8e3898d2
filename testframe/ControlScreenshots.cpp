/*
 * Opens a DTM's controls inside the test frame, works them as a user would and saves PNG pictures
 * of what they show. COpenedControl asks the frame's container to open a control, lends it a
 * factory that places the control in its own window, and closes it with the matching request. The
 * picture functions build on that: they select navigation entries, press buttons found by caption
 * and pump messages until a condition holds. Callbacks for dialogs and message boxes are
 * registered with a CFileDialogAnswerer before the press that brings the window up. A step that
 * fails throws std::runtime_error; on success the DTMs are removed from the frame once the control
 * is closed.
 */
#include "ControlScreenshots.h"

#include <commctrl.h>
#include <comdef.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <stdexcept>

#include "FileDialogAnswerer.h"
#include "platform/activex/AxHostWindow.h"

namespace frame {

namespace {

// The chart control's log of every call it was given: a property of its dispatch interface.
constexpr DISPID kChartCallLog = 100;
// The analog output field of "Position Retransmit".
constexpr int kRetransmitOutputItem = 206;

std::wstring ClassName(HWND window)
{
    // Holds 63 characters and the terminator; the zeroed buffer makes the result empty when the
    // call fails.
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

std::wstring WindowText(HWND window)
{
    // Text beyond 255 characters is cut, so a longer caption cannot be matched in full.
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return text;
}

// The first window below parent that match answers true for.
HWND FindChild(HWND parent, const std::function<bool(HWND)>& match)
{
    // EnumChildWindows takes a plain function pointer, so its lambda cannot capture; the predicate
    // and the result travel through the LPARAM instead. The struct may live on the stack because
    // the enumeration is over when the call returns. Grandchildren are visited too.
    struct Search {
        const std::function<bool(HWND)>& match;
        HWND found;
    } search = {match, nullptr};
    ::EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) WINAPI -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (!s->match(window))
                return TRUE;
            s->found = window;
            // FALSE stops the enumeration, so a later match cannot replace the first one.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Hidden windows count as well here, unlike in FindButton and FindShown.
HWND FindChildOfClass(HWND parent, const wchar_t* className)
{
    return FindChild(parent, [className](HWND window) { return ClassName(window) == className; });
}

// Converts to the ANSI code page, for exception texts. The temporary _bstr_t owns the characters
// until the returned string has copied them.
std::string Narrow(const std::wstring& text)
{
    return static_cast<const char*>(_bstr_t(text.c_str()));
}

// The button with that caption that a user sees below parent.
HWND FindButton(HWND parent, const wchar_t* caption)
{
    // IsWindowVisible also looks at the parents, so a button on a hidden page is passed over even
    // if its caption fits.
    HWND button = FindChild(parent, [caption](HWND window) {
        return ClassName(window) == L"Button" && WindowText(window) == caption && ::IsWindowVisible(window);
    });
    if (!button)
        throw std::runtime_error("no button \"" + Narrow(caption) + "\" is shown");
    return button;
}

// Presses a button as a user does: it must be shown and enabled.
void Press(HWND parent, const wchar_t* caption)
{
    // The parent gets the BN_CLICKED notification directly. SendMessage returns only when the
    // parent's handler has, so a handler that runs a modal dialog keeps Press waiting until that
    // dialog ends. The button's own check mark does not change, which is why Choose sets it.
    HWND button = FindButton(parent, caption);
    if (!::IsWindowEnabled(button))
        throw std::runtime_error("the button \"" + Narrow(caption) + "\" is disabled");
    ::SendMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(button), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
}

// Chooses one radio button of a pair, as a click on it does.
void Choose(HWND parent, const wchar_t* caption, const wchar_t* otherCaption)
{
    // Both buttons are looked up before either is changed, so a missing caption throws with the
    // pair as it was. The check marks are set before the press because the parent's handler may
    // read them.
    HWND chosen = FindButton(parent, caption);
    HWND other = FindButton(parent, otherCaption);
    ::SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessageW(chosen, BM_SETCHECK, BST_CHECKED, 0);
    Press(parent, caption);
}

std::wstring ItemText(HWND tree, HTREEITEM item)
{
    // A top-level entry has no parent item, so callers that ask for its parent's text get an empty
    // string.
    if (!item)
        return std::wstring();
    wchar_t text[128] = {};
    TVITEMW data = {};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = 128;
    ::SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
    return text;
}

// A label as a file name: the characters a path cannot hold become "-".
std::wstring FileName(const std::wstring& label)
{
    std::wstring name = label;
    // For example, the label "In/Out: 1" gives the file name "In-Out- 1.png".
    for (wchar_t& c : name)
        if (wcschr(L"\\/:*?\"<>|", c))
            c = L'-';
    return name + L".png";
}

// The shown window of that class and control id below parent; null when there is none.
HWND FindShown(HWND parent, const wchar_t* className, int id)
{
    // A control id need be unique only among the children of one parent, so the class and
    // visibility narrow the match.
    return FindChild(parent, [className, id](HWND window) {
        return ClassName(window) == className && ::GetDlgCtrlID(window) == id && ::IsWindowVisible(window);
    });
}

// Types text into an edit and leaves it marked modified, as a user's typing does.
void Type(HWND edit, const wchar_t* text)
{
    ::SetWindowTextW(edit, text);
    ::SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
}

// A click on the control's toolbar button of that tooltip text, as the toolbar reports it.
void PressToolbarButton(HWND control, const wchar_t* tooltip)
{
    // Toolbars without buttons are skipped, so an empty one that comes first does not end the
    // search.
    HWND toolbar = FindChild(control, [](HWND window) {
        return ClassName(window) == TOOLBARCLASSNAMEW && ::IsWindowVisible(window) &&
               ::SendMessageW(window, TB_BUTTONCOUNT, 0, 0) > 0;
    });
    // With no toolbar the count is 0: the loop is skipped and the exception reports 0 buttons.
    const LRESULT count = toolbar ? ::SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0) : 0;
    for (LRESULT index = 0; index < count; ++index) {
        TBBUTTON button = {};
        ::SendMessageW(toolbar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
        // The toolbar's parent is asked for the text with the notification a tooltip would send,
        // the command id standing in idFrom.
        NMTTDISPINFOW request = {};
        request.hdr.hwndFrom = toolbar;
        request.hdr.idFrom = static_cast<UINT_PTR>(button.idCommand);
        request.hdr.code = TTN_GETDISPINFOW;
        ::SendMessageW(::GetParent(toolbar), WM_NOTIFY, request.hdr.idFrom, reinterpret_cast<LPARAM>(&request));
        // The parent may point lpszText at its own string or fill szText. The request starts
        // zeroed, so a null lpszText means szText is the place to look.
        const wchar_t* text = request.lpszText ? request.lpszText : request.szText;
        if (std::wstring(text) != tooltip)
            continue;
        // A click as a user's, in the middle of the button.
        RECT rect = {};
        ::SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
        // Both the rectangle and the mouse messages use the toolbar's client coordinates. A button
        // from (24, 2) to (47, 24) is clicked at (35, 13).
        const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        ::SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(toolbar, WM_LBUTTONUP, 0, at);
        return;
    }
    throw std::runtime_error("the toolbar (" + std::to_string(count) + " buttons) has no button \"" + Narrow(tooltip) +
                             "\"");
}

} // namespace

// The id is the only variable part and is a number, so nothing needs XML escaping; 5 gives
// func:functionId='5'.
std::wstring FunctionCallDocument(long functionId)
{
    return L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
           L"<FDTFunctionCall func:functionId='" +
           std::to_wstring(functionId) + L"'/></FDT>";
}

// A failed open does not throw: m_open keeps its value from before the request or becomes false,
// and callers must ask IsOpen before using the control.
COpenedControl::COpenedControl(CTestFrame& frameApp, const std::wstring& systemTag, long functionId, int width,
                               int height)
    : m_frame(frameApp)
{
    if (!m_container.Open(width, height))
        return;
    CFrameContainer& container = frameApp.Container();
    // The open request below names the DTM by this tag, so the DTM has to be added first.
    container.AddDtm(systemTag, frameApp.Dtm());
    // The control goes into the container's window, activated in place before the frame's Init.
    container.SetControlFactory([this](const std::wstring& progId, IDtmActiveXControl** control) -> HRESULT {
        // Each step runs only if the one before succeeded, and the first failing HRESULT goes back
        // to the frame. The reference that QueryInterface adds belongs to the factory's caller.
        HRESULT hr = m_container.CreateControl(progId.c_str());
        if (SUCCEEDED(hr))
            hr = m_container.Activate();
        if (SUCCEEDED(hr))
            hr = m_container.Control() ? m_container.Control()->QueryInterface(IID_IDtmActiveXControl,
                                                                               reinterpret_cast<void**>(control))
                                       : E_FAIL;
        return hr;
    });
    VARIANT_BOOL opened = VARIANT_FALSE;
    const HRESULT hr = container.OpenActiveXControlRequest(_bstr_t(systemTag.c_str()),
                                                           _bstr_t(FunctionCallDocument(functionId).c_str()), &opened);
    // The factory captures this object, so it is taken back at once; left in place, it could be
    // called after the object is gone.
    container.SetControlFactory(nullptr);
    // A success code alone is not enough: the frame must also report the control as opened, and
    // the control must have a window. S_FALSE counts as a failure.
    m_open = hr == S_OK && opened == VARIANT_TRUE && m_container.ControlWindow();
    if (m_open)
        m_invokeId = container.LastOpenedInvokeId();
    // Handles what the opening left in the message queue before the caller looks at the control.
    CTestFrame::PumpPending();
}

// Close does nothing when the control was closed earlier or never opened, so an explicit Close
// before destruction is allowed.
COpenedControl::~COpenedControl()
{
    Close();
    m_container.Close();
}

bool COpenedControl::Close()
{
    if (!m_open)
        return false;
    // Cleared before the request, so a second call returns false without asking the frame again,
    // even if this request fails.
    m_open = false;
    VARIANT_BOOL closed = VARIANT_FALSE;
    const HRESULT hr = m_frame.Container().CloseActiveXControlRequest(_bstr_t(m_invokeId.c_str()), &closed);
    CTestFrame::PumpPending();
    // The control is released whatever the frame answered, and only after the messages left by the
    // request were handled; the return value still tells whether the frame agreed.
    m_container.ReleaseControl();
    return hr == S_OK && closed == VARIANT_TRUE;
}

namespace {

// Depth first, as the tree shows its entries.
std::vector<HTREEITEM> EntriesInTreeOrder(HWND tree)
{
    std::vector<HTREEITEM> entries;
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item))
        entries.push_back(item);
    // Children go in right behind their parent, and the index then reaches them and adds theirs.
    // With roots A and B, and A1 and A2 below A, the first round turns A, B into A, A1, A2, B. The
    // size is read anew each round because the list grows.
    for (size_t i = 0; i < entries.size(); ++i) {
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = TreeView_GetChild(tree, entries[i]); child; child = TreeView_GetNextSibling(tree, child))
            children.push_back(child);
        entries.insert(entries.begin() + static_cast<long>(i) + 1, children.begin(), children.end());
    }
    return entries;
}

} // namespace

// The entries are gathered before the first selection, so the order is settled when visit starts.
// Pumping after each selection lets the page change before visit sees it. A control without a tree
// gets no visits, and a top-level entry is passed an empty parent.
void COpenedControl::ForEachNavigationEntry(const std::function<void(const std::wstring&, const std::wstring&)>& visit)
{
    HWND tree = FindChildOfClass(ControlWindow(), WC_TREEVIEWW);
    if (!tree)
        return;
    for (HTREEITEM item : EntriesInTreeOrder(tree)) {
        TreeView_SelectItem(tree, item);
        CTestFrame::PumpPending();
        visit(ItemText(tree, item), ItemText(tree, TreeView_GetParent(tree, item)));
    }
}

bool COpenedControl::SelectNavigationEntry(const std::wstring& label)
{
    HWND tree = FindChildOfClass(ControlWindow(), WC_TREEVIEWW);
    if (!tree)
        return false;
    for (HTREEITEM item : EntriesInTreeOrder(tree)) {
        const std::wstring text = ItemText(tree, item);
        // Accepts the plain text or "text (parent)", the form SaveControlScreenshots uses for
        // repeated labels. A plain label that occurs twice selects the first in tree order;
        // "Status (Valve)" selects the one below Valve.
        if (text != label && text + L" (" + ItemText(tree, TreeView_GetParent(tree, item)) + L")" != label)
            continue;
        TreeView_SelectItem(tree, item);
        CTestFrame::PumpPending();
        return true;
    }
    return false;
}

// The series that lags behind decides, so waiting on this value waits for every curve.
long TrendChart::Fewest() const { return *std::min_element(std::begin(samples), std::end(samples)); }

// Returns false, with chart unchanged, when there is no host window, no control in it or no
// readable log. A log without data calls still counts as read.
bool ReadTrendChart(HWND controlWindow, TrendChart& chart)
{
    HWND host = FindChildOfClass(controlWindow, kAxHostWindowClass);
    CComPtr<IUnknown> control;
    CComPtr<IDispatch> calls;
    if (!host || FAILED(AxHostGetControl(host, control.put())) || FAILED(calls.QueryFrom(control)))
        return false;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    _variant_t log;
    if (FAILED(calls->Invoke(kChartCallLog, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &log, nullptr, nullptr)) ||
        V_VT(&log) != VT_BSTR)
        return false;
    const std::wstring text(V_BSTR(&log), ::SysStringLen(V_BSTR(&log)));
    // Reset only once the log is in hand; a series with no call in it keeps the default value.
    chart = TrendChart();
    for (long series = 0; series < 3; ++series) {
        // "SetSeriesData(<series>, <count>, [<x> <y> ...])": the last call holds the series.
        const std::wstring call = L"SetSeriesData(" + std::to_wstring(series) + L", ";
        // The search text ends in a comma and a space, so series 1 cannot match series 10, and the
        // count starts right behind it.
        const size_t last = text.rfind(call);
        if (last == std::wstring::npos)
            continue;
        wchar_t* end = nullptr;
        chart.samples[series] = std::wcstol(text.c_str() + last + call.size(), &end, 10);
        // The time is taken from series 0 alone, and only when it has samples, since an empty list
        // holds no x.
        if (series != 0 || chart.samples[0] <= 0)
            continue;
        // The newest sample's time: the last x of the list.
        const size_t close = text.find(L']', last);
        // In "SetSeriesData(0, 2, [0 10 0.5 12])" the last space stands before 12 and the one
        // before it precedes 0.5, which becomes the time. With a single pair, "[0 10]", the second
        // search stops at the bracket and gives 0.
        const size_t lastY = text.rfind(L' ', close);
        const size_t lastX = lastY == std::wstring::npos ? lastY : text.find_last_of(L"[ ", lastY - 1);
        if (lastX != std::wstring::npos)
            chart.seconds = std::wcstof(text.c_str() + lastX + 1, nullptr);
    }
    return true;
}

namespace {

// Pumps until the Trend view's chart holds the curves its picture shows.
void WaitForTrendSamples(CTestFrame& frameApp, COpenedControl& trend, const TrendSampleVisitor& visit)
{
    // The last successful reading is kept in seen, both to call visit only when the smallest count
    // changes and to report how far the chart got on a timeout.
    TrendChart chart, seen;
    const bool arrived = frameApp.PumpUntil(kTrendSamplesTimeoutMs, [&] {
        if (!ReadTrendChart(trend.ControlWindow(), chart))
            return false;
        if (chart.Fewest() != seen.Fewest() && visit)
            visit(chart);
        seen = chart;
        // Both limits must be met: enough samples in the slowest series, and a newest sample late
        // enough on the time axis.
        return chart.Fewest() >= kTrendPictureSamples && chart.seconds >= kTrendPictureSeconds;
    });
    if (!arrived)
        throw std::runtime_error("the Trend's chart got " + std::to_string(seen.Fewest()) + " samples over " +
                                 std::to_string(static_cast<int>(seen.seconds)) + " s");
}

} // namespace

std::vector<std::wstring> SaveControlScreenshots(CTestFrame& frameApp, const std::wstring& systemTag,
                                                 const std::wstring& folder, const TrendSampleVisitor& trendSample)
{
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> saved;
    // A name enters the result only after its picture was written.
    auto save = [&](COpenedControl& control, const std::wstring& name) {
        const std::wstring path = folder + L"\\" + name;
        if (!control.SaveScreenshot(path))
            throw std::runtime_error("a picture could not be written");
        saved.push_back(name);
    };
    {
        // The block ends this control before the Offline and Trend controls are opened, each in a
        // scope of its own.
        COpenedControl main(frameApp, systemTag, kMainControlFunction);
        if (!main.IsOpen())
            throw std::runtime_error("the frame could not open the DTM's main control");
        // Counts how often a label has come up. The first "Status" is saved as "Status.png", a
        // later one below Valve as "Status (Valve).png", so the second does not overwrite the
        // first.
        std::map<std::wstring, int> seen;
        main.ForEachNavigationEntry([&](const std::wstring& label, const std::wstring& parent) {
            save(main, FileName(seen[label]++ ? label + L" (" + parent + L")" : label));
        });
    }
    for (const auto& single : {std::make_pair(kOfflineFunction, L"Offline"), std::make_pair(kTrendFunction, L"Trend")}) {
        COpenedControl control(frameApp, systemTag, single.first);
        if (!control.IsOpen())
            throw std::runtime_error("the frame could not open the DTM's Offline or Trend control");
        if (single.first == kTrendFunction)
            WaitForTrendSamples(frameApp, control, trendSample);
        save(control, FileName(single.second));
    }
    frameApp.Container().RemoveDtms();
    return saved;
}

std::wstring SaveViewScreenshot(CTestFrame& frameApp, const std::wstring& systemTag, const std::wstring& folder,
                                const std::wstring& view, const TrendSampleVisitor& trendSample,
                                const std::wstring& label)
{
    ::CreateDirectoryW(folder.c_str(), nullptr);
    // The label changes only the file name; the view still decides what is opened.
    const std::wstring name = FileName(label.empty() ? view : label);
    // Any view other than Offline and Trend is taken for a navigation entry of the main control
    // and selected there.
    const long function = view == L"Offline" ? kOfflineFunction : view == L"Trend" ? kTrendFunction
                                                                                    : kMainControlFunction;
    {
        COpenedControl control(frameApp, systemTag, function);
        if (!control.IsOpen())
            throw std::runtime_error("the frame could not open the DTM's control of \"" + Narrow(view) + "\"");
        if (function == kMainControlFunction && !control.SelectNavigationEntry(view))
            throw std::runtime_error("the main control has no view \"" + Narrow(view) + "\"");
        if (function == kTrendFunction)
            WaitForTrendSamples(frameApp, control, trendSample);
        if (!control.SaveScreenshot(folder + L"\\" + name))
            throw std::runtime_error("a picture could not be written");
    }
    frameApp.Container().RemoveDtms();
    return name;
}

bool SaveWholeWindowScreenshot(HWND window, const std::wstring& path)
{
    // RDW_FRAME redraws the caption and borders too, and RDW_UPDATENOW paints before the call
    // returns. The pump handles what that painting posted, and the second pass draws the window in
    // the resulting state.
    for (int pass = 0; pass < 2; ++pass) {
        ::RedrawWindow(window, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        CTestFrame::PumpPending();
    }
    RECT rect = {};
    return ::GetWindowRect(window, &rect) && SaveScreenArea(rect, path);
}

std::vector<std::wstring> SaveSetupModeScreenshots(CTestFrame& frameApp, const std::wstring& systemTag,
                                                   const std::wstring& folder, DWORD timeoutMs)
{
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> saved;
    // Takes the picture-taking as a function, so the control, dialogs and message boxes share one
    // naming and error path.
    auto save = [&](const std::function<bool(const std::wstring&)>& shoot, const std::wstring& label) {
        if (!shoot(folder + L"\\" + FileName(label)))
            throw std::runtime_error("a picture could not be written");
        saved.push_back(FileName(label));
    };
    // The handle is captured by value because the returned function outlives this call.
    const auto shootWindow = [](HWND window) {
        return [window](const std::wstring& path) { return SaveWholeWindowScreenshot(window, path); };
    };
    // A frame with a user at it lets the DTM open its own dialogs and message boxes.
    VARIANT_BOOL allowed = VARIANT_FALSE;
    if (frameApp.Dtm()->PrivateDialogEnabled(VARIANT_TRUE, &allowed) != S_OK || allowed != VARIANT_TRUE)
        throw std::runtime_error("the DTM refused its private dialogs");
    {
        COpenedControl main(frameApp, systemTag, kMainControlFunction);
        if (!main.IsOpen())
            throw std::runtime_error("the frame could not open the DTM's main control");
        const auto shootMain = [&main](const std::wstring& path) { return main.SaveScreenshot(path); };
        HWND control = main.ControlWindow();
        CFileDialogAnswerer answerer;
        // The timeout applies to each wait, not to the whole run. After the condition holds, the
        // queue is emptied once more so that the next step starts from a settled page.
        auto waitFor = [&](const char* what, const std::function<bool()>& done) {
            if (!frameApp.PumpUntil(timeoutMs, done))
                throw std::runtime_error(std::string("waiting for ") + what);
            CTestFrame::PumpPending();
        };
        auto enabled = [&](const wchar_t* caption) {
            // Looks the button up afresh at each poll and answers false while it is missing, where
            // FindButton would throw; a page may still be coming up.
            return [&, caption] {
                HWND button = FindChild(control, [caption](HWND window) {
                    return ClassName(window) == L"Button" && WindowText(window) == caption && ::IsWindowVisible(window);
                });
                return button && ::IsWindowEnabled(button);
            };
        };

        if (!main.SelectNavigationEntry(L"Find Stops"))
            throw std::runtime_error("the main control has no page \"Find Stops\"");
        waitFor("\"Start\" enabled in Setup mode", enabled(L"Start"));
        save(shootMain, L"Find Stops, in Setup mode");

        bool manual = false;
        // Registered before the press, since the dialog can be up before Press returns. Its cancel
        // is posted, not sent, so the callback finishes before the dialog handles it.
        answerer.OnDialog(L"Manual Find Stops", [&](HWND dialog) {
            save(shootWindow(dialog), L"Manual Find Stops");
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            manual = true;
        });
        Press(control, L"Start Manual Find Stops");
        waitFor("the \"Manual Find Stops\" dialog", [&] { return manual; });
        waitFor("\"Start\" enabled after the manual find stops", enabled(L"Start"));

        Press(control, L"Start");
        waitFor("\"Continue\" enabled after \"Start\"", enabled(L"Continue"));
        Press(control, L"Continue");
        // An enabled "Cancel" is not enough: "Continue" must also be disabled, which tells the
        // running procedure from the step that waited for it.
        waitFor("\"Cancel\" enabled while find stops runs", [&] { return enabled(L"Cancel")() && !enabled(L"Continue")(); });
        // Some polls of the running procedure: its status shows.
        frameApp.PumpUntil(1500, [] { return false; });
        // The condition of the pump above is never true, so it lasts its full 1500 ms and its
        // result is of no interest.
        save(shootMain, L"Find Stops, while it runs");
        Press(control, L"Cancel");
        waitFor("\"Start\" enabled after the cancel", enabled(L"Start"));

        if (!main.SelectNavigationEntry(L"Diagnostics"))
            throw std::runtime_error("the main control has no page \"Diagnostics\"");
        waitFor("\"Perform Diagnostics\" enabled", enabled(L"Perform Diagnostics"));
        bool summary = false;
        // The picture comes before "Finish", which may take the dialog away.
        answerer.OnDialog(L"Tav2 URX  - PST Summary", [&](HWND dialog) {
            save(shootWindow(dialog), L"PST Summary");
            Press(dialog, L"Finish");
            summary = true;
        });
        Choose(control, L"Perform PST", L"Perform TBT");
        Press(control, L"Perform Diagnostics");
        waitFor("the PST summary", [&] { return summary; });

        if (!main.SelectNavigationEntry(L"Position Retransmit"))
            throw std::runtime_error("the main control has no page \"Position Retransmit\"");
        waitFor("\"Set\" enabled", enabled(L"Set"));
        HWND output = FindShown(control, L"Edit", kRetransmitOutputItem);
        if (!output)
            throw std::runtime_error("\"Position Retransmit\" shows no analog output field");
        // Waiting for more messages than this keeps earlier boxes from counting. If it is 2, the
        // invalid input brings 3 and the About box 4, hence the "boxes + 1" below.
        const size_t boxes = answerer.Messages().size();
        answerer.OnMessageBox([&](HWND box) { save(shootWindow(box), L"Invalid input"); });
        Type(output, L"50");
        Press(control, L"Set");
        waitFor("the message box of the invalid analog output", [&] { return answerer.Messages().size() > boxes; });
        Type(output, L"0");

        // Replaces the callback for the invalid input, so that the next box is saved under its own
        // name.
        answerer.OnMessageBox([&](HWND box) { save(shootWindow(box), L"About"); });
        PressToolbarButton(control, L"About");
        waitFor("the About box", [&] { return answerer.Messages().size() > boxes + 1; });
        // The callback refers to locals of this function, so it is withdrawn once the last box is
        // done.
        answerer.OnMessageBox(nullptr);
        CTestFrame::PumpPending();
    }
    frameApp.Container().RemoveDtms();
    return saved;
}

namespace {

constexpr wchar_t kGraphTitle[] = L"Tav2 URX  - Diagnostic Graph";

// "Load Current PST" on a page of the main control; graph runs in the graph dialog while it is
// up (the dialog is closed after it, whatever it did). Throws when the graph did not come up
// within timeoutMs or graph failed.
void LoadCurrentPst(CTestFrame& frameApp, COpenedControl& control, const wchar_t* page, DWORD timeoutMs,
                    CFileDialogAnswerer& answerer, const std::function<void(HWND)>& graph)
{
    if (!control.SelectNavigationEntry(page))
        throw std::runtime_error("the main control has no page \"" + Narrow(page) + "\"");
    // Set even when the script failed, so the wait ends early and the stored reason is thrown from
    // here, outside the dialog's message loop.
    bool closed = false;
    std::string failure;
    // The script runs from the dialog's message loop: nothing may unwind through it.
    answerer.OnDialog(kGraphTitle, [&](HWND dialog) {
        try {
            graph(dialog);
            Press(dialog, L"Close");
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "an unexpected exception";
        }
        // After a failure "Close" may never have been pressed; the posted cancel ends the dialog
        // so that it does not keep its loop running.
        if (!failure.empty())
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        closed = true;
    });
    // Only boxes that come up from here on are reported as belonging to this load.
    const size_t messages = answerer.Messages().size();
    Press(control.ControlWindow(), L"Load Current PST");
    const bool shown = frameApp.PumpUntil(timeoutMs, [&] { return closed; });
    CTestFrame::PumpPending();
    std::string boxes;
    for (size_t i = messages; i < answerer.Messages().size(); ++i)
        boxes += " \"" + Narrow(answerer.Messages()[i]) + "\"";
    const std::string where = " (\"" + Narrow(page) + "\")";
    // A graph that never opened is reported first, with the message boxes as a hint to the cause,
    // then a failed script. Boxes alone are an error too, even though the graph opened and closed.
    if (!shown)
        throw std::runtime_error("the graph of the last PST did not open" + where + (boxes.empty() ? "" : ":" + boxes));
    if (!failure.empty())
        throw std::runtime_error("in the graph of the last PST" + where + ": " + failure);
    if (!boxes.empty())
        throw std::runtime_error("the graph of the last PST" + where + " said" + boxes);
}

} // namespace

// With an empty folder no pictures are taken, the data picker step is skipped and the result is
// empty; the signature file is still written and both pages still load the PST.
std::vector<std::wstring> SavePstSignature(CTestFrame& frameApp, const std::wstring& systemTag,
                                           const std::wstring& file, const std::wstring& folder, DWORD timeoutMs)
{
    if (!folder.empty())
        ::CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> saved;
    auto save = [&](const std::function<bool(const std::wstring&)>& shoot, const std::wstring& name) {
        if (folder.empty())
            return;
        if (!shoot(folder + L"\\" + name))
            throw std::runtime_error("a picture could not be written");
        saved.push_back(name);
    };
    // Wide and tall enough for the whole PST page with its result.
    COpenedControl main(frameApp, systemTag, kMainControlFunction, 1240, 880);
    if (!main.IsOpen())
        throw std::runtime_error("the frame could not open the DTM's main control");
    CFileDialogAnswerer answerer(file);
    LoadCurrentPst(frameApp, main, L"URX and PST", timeoutMs, answerer, [&](HWND graph) {
        const auto shoot = [graph](const std::wstring& path) { return SaveWindowScreenshot(graph, path); };
        save(shoot, FileName(L"Diagnostic Graph"));
        save([graph](const std::wstring& path) { return SaveWholeWindowScreenshot(graph, path); },
             FileName(L"Diagnostic Graph, with its caption"));
        // The caption is compared as raw window text, in which a doubled ampersand stands for one
        // shown on the button.
        Choose(graph, L"Pos. && Pres. vs Time", L"Pos. vs Pres.");
        save(shoot, FileName(L"Diagnostic Graph, time"));
        Press(graph, L"Save PST Signature to a File");
        // Press returns after the save handler has, so the count can be checked at once. It covers
        // the answerer's whole life, and this is the first save.
        if (answerer.FileDialogs() != 1)
            throw std::runtime_error("saving the signature asked for no file");
    });
    if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw std::runtime_error("the graph did not write the signature file");
    const auto shootPage = [&main](const std::wstring& path) { return main.SaveScreenshot(path); };
    save(shootPage, FileName(L"URX and PST, after the PST"));
    // The empty script just lets the graph open and close; this page then has the result to show.
    LoadCurrentPst(frameApp, main, L"Diagnostics", timeoutMs, answerer, [](HWND) {});
    save(shootPage, FileName(L"Diagnostics, after the PST"));
    if (!folder.empty()) {
        // The data picker on the saved file, its record listed; cancelled.
        bool picked = false;
        int rows = 0;
        answerer.OnDialog(L"Select data", [&](HWND picker) {
            HWND list = FindChildOfClass(picker, WC_LISTVIEWW);
            // A picker without a list view counts as 0 records and fails the check below.
            rows = list ? ListView_GetItemCount(list) : 0;
            if (rows > 0)
                ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            save([picker](const std::wstring& path) { return SaveWholeWindowScreenshot(picker, path); },
                 FileName(L"Select data"));
            ::PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            picked = true;
        });
        Press(main.ControlWindow(), L"Load From File");
        if (!frameApp.PumpUntil(timeoutMs, [&] { return picked; }))
            throw std::runtime_error("the data picker did not open");
        CTestFrame::PumpPending();
        // Checked here and not in the callback, so that no exception passes through the picker's
        // message loop.
        if (rows != 1)
            throw std::runtime_error("the data picker listed " + std::to_string(rows) + " records, not 1");
    }
    // Closed by hand because main lives until the function returns, and the control has to be gone
    // before the DTMs are removed.
    main.Close();
    frameApp.Container().RemoveDtms();
    return saved;
}

} // namespace frame
