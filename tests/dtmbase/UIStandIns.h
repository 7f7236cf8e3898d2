#pragma once
// Stand-ins of the DTM base's framework interfaces for the user-interface manager, the online
// observer and the ActiveX function, with a few helpers for real apartments: a control that
// journals what it is told, an STA thread of its own, pumping waits and a level-5 log capture.
#include "foundation/Logger.h"
#include "foundation/MessagePump.h"
#include "tests/support/FrameworkStandIns.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include "Fdt100.h"
#include "YorlanSatellite01.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/DispatchImpl.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace uistandins {

using testsupport::kPatienceMs;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::Text;

// The process-wide logger at level 5 into a file of the run; the first configuration counts.
class TraceCapture {
public:
    TraceCapture() : m_mark(Content().size()) {}

    std::string Text() const
    {
        const std::string all = Content();
        return all.size() > m_mark ? all.substr(m_mark) : std::string();
    }

    static const std::wstring& Path()
    {
        static const std::wstring path = [] {
            testsupport::ComApartment com;
            const std::wstring file = testsupport::MakeTempFolder(L"dtmbase-ui-log") + L"\\log.txt";
            GetLogger()->Configure(
                (L"<Configuration outFile='" + file + L"' logLevel='LOG_LEVEL_LIBRARY_TRACE' truncate='1' />").c_str());
            return file;
        }();
        return path;
    }

private:
    static std::string Content()
    {
        std::ifstream in(Path().c_str(), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    size_t m_mark;
};

struct JournalEntry {
    std::wstring control;
    LONG code = 0;
    std::wstring text;
    DWORD thread = 0;
};

// What several controls were told, in the order it happened.
class Journal {
public:
    void Add(JournalEntry entry)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_entries.push_back(std::move(entry));
    }
    std::vector<JournalEntry> Entries() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_entries;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_entries.size();
    }
    size_t CountOf(const std::wstring& control) const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t count = 0;
        for (const auto& entry : m_entries)
            count += entry.control == control ? 1 : 0;
        return count;
    }

private:
    mutable std::mutex m_lock;
    std::vector<JournalEntry> m_entries;
};

// A user-interface control of the test: it journals each update under its name and may run a
// hook first (on its own thread, inside the update).
class JournalControl : public CComObjectRootEx<CComMultiThreadModel>,
                       public IDispatchImpl<IDtmActiveXControl, &IID_IDtmActiveXControl, &LIBID_Fdt100, 1, 20100>,
                       public IDispatchImpl<IUpdateUI, &IID_IUpdateUI, &LIBID_YORLANSATELLITE_01Lib, 1, 0> {
public:
    BEGIN_COM_MAP(JournalControl)
        COM_INTERFACE_ENTRY(IDtmActiveXControl)
        COM_INTERFACE_ENTRY2(IDispatch, IDtmActiveXControl)
        COM_INTERFACE_ENTRY(IUpdateUI)
    END_COM_MAP()

    static CComPtr<IDtmActiveXControl> Create(const std::wstring& name, Journal& journal,
                                              std::function<HRESULT()> hook = nullptr)
    {
        CComObject<JournalControl>* control = nullptr;
        if (FAILED(CComObject<JournalControl>::CreateInstance(&control)))
            return CComPtr<IDtmActiveXControl>();
        control->m_name = name;
        control->m_journal = &journal;
        control->m_hook = std::move(hook);
        return CComPtr<IDtmActiveXControl>(control);
    }

    HRESULT STDMETHODCALLTYPE Init(FdtUUIDString, FdtXmlDocument, IDtm*, VARIANT_BOOL* result) override
    {
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PrepareToRelease(VARIANT_BOOL* result) override
    {
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Update(LONG code, VARIANT value) override
    {
        const HRESULT hr = m_hook ? m_hook() : S_OK;
        JournalEntry entry;
        entry.control = m_name;
        entry.code = code;
        entry.thread = GetCurrentThreadId();
        if (value.vt == VT_BSTR && value.bstrVal)
            entry.text = value.bstrVal;
        m_journal->Add(std::move(entry));
        return hr;
    }

private:
    std::wstring m_name;
    Journal* m_journal = nullptr;
    std::function<HRESULT()> m_hook;
};

// A control that offers IDtmActiveXControl only: a notification cannot reach it.
class DeafControl : public CComObjectRootEx<CComMultiThreadModel>,
                    public IDispatchImpl<IDtmActiveXControl, &IID_IDtmActiveXControl, &LIBID_Fdt100, 1, 20100> {
public:
    BEGIN_COM_MAP(DeafControl)
        COM_INTERFACE_ENTRY(IDtmActiveXControl)
        COM_INTERFACE_ENTRY2(IDispatch, IDtmActiveXControl)
    END_COM_MAP()

    static CComPtr<IDtmActiveXControl> Create()
    {
        CComObject<DeafControl>* control = nullptr;
        if (FAILED(CComObject<DeafControl>::CreateInstance(&control)))
            return CComPtr<IDtmActiveXControl>();
        return CComPtr<IDtmActiveXControl>(control);
    }

    HRESULT STDMETHODCALLTYPE Init(FdtUUIDString, FdtXmlDocument, IDtm*, VARIANT_BOOL* result) override
    {
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PrepareToRelease(VARIANT_BOOL* result) override
    {
        if (result)
            *result = VARIANT_TRUE;
        return S_OK;
    }
};

// A single-threaded apartment of its own with a message loop; Run executes work there while the
// caller keeps dispatching (the work may call into the caller's apartment).
class ApartmentThread {
public:
    ApartmentThread() : m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        m_thread = std::thread([this] { Loop(); });
    }
    ~ApartmentThread()
    {
        Post(nullptr);
        m_thread.join();
        CloseHandle(m_wake);
    }
    ApartmentThread(const ApartmentThread&) = delete;
    ApartmentThread& operator=(const ApartmentThread&) = delete;

    void Run(std::function<void()> work)
    {
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        Post([&] {
            work();
            SetEvent(done);
        });
        WaitWithMessagePump(1, &done, false, INFINITE);
        CloseHandle(done);
    }
    DWORD Id() const { return m_id; }

private:
    void Post(std::function<void()> work)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_work.push_back(std::move(work));
        }
        SetEvent(m_wake);
    }

    void Loop()
    {
        testsupport::ComApartment com;
        m_id = GetCurrentThreadId();
        for (;;) {
            // Also wakes for what a call of the last work peeked at and left queued.
            MsgWaitForMultipleObjectsEx(1, &m_wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            PumpNonInputMessages();
            for (;;) {
                std::function<void()> work;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    if (m_work.empty())
                        break;
                    work = std::move(m_work.front());
                    m_work.pop_front();
                }
                if (!work)
                    return;
                work();
            }
        }
    }

    HANDLE m_wake;
    std::atomic<DWORD> m_id{0};
    std::mutex m_lock;
    std::deque<std::function<void()>> m_work;
    std::thread m_thread;
};

// Ends the process with a message when a step hangs, instead of letting the run time out.
class Watchdog {
public:
    explicit Watchdog(const char* what, DWORD ms = 60000) : m_done(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        m_thread = std::thread([this, what, ms] {
            if (WaitForSingleObject(m_done, ms) != WAIT_OBJECT_0) {
                std::fprintf(stderr, "HANG: %s\n", what);
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        });
    }
    ~Watchdog()
    {
        SetEvent(m_done);
        m_thread.join();
        CloseHandle(m_done);
    }

private:
    HANDLE m_done;
    std::thread m_thread;
};

struct CloseCall {
    std::wstring invokeId;
    bool decoupled = false;
    DWORD thread = 0;
};

// The container services as the user-interface manager and the observer use them; the frame's
// container is handed out through the global interface table, as the DTM base does.
class ContainerServices : public testsupport::NullContainerServices {
public:
    bool openAnswer = true;
    bool closeAnswer = true;
    // Runs inside CloseActiveXRequest, on the caller's thread (a frame that closes the control
    // at once, or one that takes its time).
    std::function<void(const std::wstring& invokeId)> onClose;

    ~ContainerServices() override
    {
        if (m_cookie)
            SetContainer(nullptr);
    }

    void SetContainer(IFdtContainer* container)
    {
        CComPtr<IGlobalInterfaceTable> git;
        if (FAILED(git.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER)))
            return;
        if (m_cookie)
            git->RevokeInterfaceFromGlobal(m_cookie);
        m_cookie = 0;
        if (container)
            git->RegisterInterfaceInGlobal(container, IID_IFdtContainer, &m_cookie);
    }

    std::vector<std::wstring> OpenCalls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_open;
    }
    std::vector<CloseCall> CloseCalls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_close;
    }

    bool OpenActiveXRequest(const _bstr_t& functionCall) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open.push_back(Text(functionCall));
        return openAnswer;
    }
    bool CloseActiveXRequest(const _bstr_t& invokeId, bool decoupled) override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_close.push_back({Text(invokeId), decoupled, GetCurrentThreadId()});
        }
        if (onClose)
            onClose(Text(invokeId));
        return closeAnswer;
    }
    CComPtr<IFdtContainer> GetFdtContainer() override
    {
        CComPtr<IFdtContainer> container;
        CComPtr<IGlobalInterfaceTable> git;
        if (m_cookie && SUCCEEDED(git.CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER)))
            git->GetInterfaceFromGlobal(m_cookie, IID_IFdtContainer, container.put_void());
        return container;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_open;
    std::vector<CloseCall> m_close;
    DWORD m_cookie = 0;
};

// Records the signals of the user-interface manager and the functions.
class Notification : public testsupport::NullDTMNotification {
public:
    std::atomic<int> functionChanged{0};

    std::vector<std::wstring> ApplicationsClosed() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_closed;
    }
    std::vector<std::pair<std::wstring, bool>> Finished() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_finished;
    }

    void SignalFunctionChanged() override { ++functionChanged; }
    void SignalFunctionFinished(const _bstr_t& invokeId, bool success) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_finished.emplace_back(Text(invokeId), success);
    }
    void SingalApplicationClosed(const _bstr_t& invokeId) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_closed.push_back(Text(invokeId));
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_closed;
    std::vector<std::pair<std::wstring, bool>> m_finished;
};

// The status values the observer and the functions read.
class Status : public testsupport::NullDTMStatus {
public:
    std::atomic<unsigned long> state{0};
    std::atomic<unsigned long> fdtVersion{0};

    void SetState(unsigned long newState, bool, const _bstr_t&) override { state = newState; }
    unsigned long GetState() override { return state; }
    _bstr_t GetTag() override { return L"TV-UI"; }
    _bstr_t GetSystemTag() override { return L"SYS-7"; }
    unsigned long GetFdtVersion() override { return fdtVersion; }
    _bstr_t GetLanguage() override { return L"1033"; }
};

} // namespace uistandins
