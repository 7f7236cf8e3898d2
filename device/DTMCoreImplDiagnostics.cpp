// The diagnostic data of the last partial stroke test and of the last trip: the curves that the
// block reader (CDiagnosticCurves) loads, stored with the test's header values, under the frame's
// progress display.
#include "device/DTMCoreImpl.h"

#include <memory>

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "dtmbase/ProgressTicker.h"
#include "dtmbase/UserDialog.h"

using namespace DataSetItem;
using namespace DeviceResult;

namespace {

const wchar_t kLoadErrorText[] = L"Error when loading data.\n";
const wchar_t kLoadErrorTitle[] = L"Tav II URX DTM";
const wchar_t kPstTitle[] = L"Loading PST Data... Please wait...";
const wchar_t kUrxTitle[] = L"Loading URX Data... Please wait...";

// The frame's progress display kept moving while the blocks come; ended on every path.
class CLoadProgress {
public:
    CLoadProgress(IDTMNotification* sink, const wchar_t* title) : m_ticker(CreateProgressTicker())
    {
        if (m_ticker && m_ticker->Initialize(sink, nullptr, true))
            m_ticker->RunProgress(1000, static_cast<short>(10), _bstr_t(title));
    }
    ~CLoadProgress()
    {
        if (m_ticker) {
            m_ticker->StopProgress(true);
            m_ticker->Terminate();
        }
    }
    CLoadProgress(const CLoadProgress&) = delete;
    CLoadProgress& operator=(const CLoadProgress&) = delete;

private:
    std::unique_ptr<CProgressTicker> m_ticker;
};

} // namespace

void CDTMCoreImpl::ShowLoadError()
{
    if (IsPrivateDialogEnabled())
        CUserDialog(this).ShowDialog(0, _bstr_t(kLoadErrorTitle), _bstr_t(kLoadErrorText));
    else
        SignalError(_bstr_t(kLoadErrorText));
}

bool CDTMCoreImpl::LoadCurves(uint32_t kind, uint32_t selector)
{
    if (!m_diagnostics.Load(kind, selector, m_pressureResolution)) {
        // Part of a curve is no curve: the data set keeps the curves of the last good load
        // rather than one that ends early.
        ShowLoadError();
        return false;
    }
    SetValue(kFillCurve, m_diagnostics.FillCurveText());
    SetValue(kExhaustCurve, m_diagnostics.ExhaustCurveText());
    return true;
}

void CDTMCoreImpl::StorePstHeader()
{
    auto value = [&](size_t number) { return static_cast<int>(m_diagnostics.Header(number)); };
    auto asUnsigned = [&](size_t number) { return static_cast<unsigned>(value(number)); };
    // Header values 1 to 9 are the record values from its passed flag on, 13 to 15 those from its
    // start on.
    SetValue(kRecordPassed, FormatText(L"%u", asUnsigned(1)));
    for (size_t number = 2; number <= 9; ++number)
        SetValue(kRecordPassed + static_cast<long>(number - 1), FormatText(L"%d", value(number)));
    SetValue(kRecordSamplesUp, FormatText(L"%d", value(11)));
    SetValue(kCurveInterval, FormatText(L"%u", asUnsigned(12)));
    SetValue(kRecordInterval, FormatText(L"%d", value(12)));
    for (size_t number = 13; number <= 15; ++number)
        SetValue(kRecordStart + static_cast<long>(number - 13), FormatText(L"%d", value(number)));
    SetValue(kPstTimeLow, FormatText(L"%u", asUnsigned(19)));
    SetValue(kPstTimeHigh, FormatText(L"%u", asUnsigned(20)));
}

bool CDTMCoreImpl::LoadPstCurves()
{
    CLoadProgress progress(this, kPstTitle);
    const bool loaded = LoadCurves(0, CDiagnosticCurves::kPstSelector);
    if (loaded)
        StorePstHeader();
    return loaded;
}

long CDTMCoreImpl::LoadPstData(long)
{
    return RunDeviceOperation([&]() -> long {
        CLoadProgress progress(this, kPstTitle);
        Send(146);
        StorePstResults();
        if (!LoadCurves(0, CDiagnosticCurves::kPstSelector))
            return kFailed;
        StorePstHeader();
        Send(218);
        SetValue(kRunningTime, FormatText(L"%u", m_hart.schedule6));
        return 0;
    });
}

long CDTMCoreImpl::LoadUrxData(long)
{
    return RunDeviceOperation([&]() -> long {
        CLoadProgress progress(this, kUrxTitle);
        if (!LoadCurves(0, CDiagnosticCurves::kUrxSelector))
            return kFailed;
        const int interval = m_diagnostics.Header(CDiagnosticCurves::kFurtherValue);
        SetValue(kCurveInterval, FormatText(L"%u", static_cast<unsigned>(interval)));
        Send(218);
        SetValue(kRunningTime, FormatText(L"%u", m_hart.schedule6));
        return 0;
    });
}
