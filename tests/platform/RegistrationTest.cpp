// Self-registration of both servers as regsvr32 runs it in a frame's installation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

const wchar_t* const kDtmClsid = L"{E42302D8-3176-449F-8CBE-0E65B8D2607B}";
const wchar_t* const kDtmAppId = L"{D016F081-F32F-4188-95C3-A466FFD6AA46}";
const wchar_t* const kGuiAppId = L"{EEBEC02C-8A65-4444-BCF1-8A11EE94E572}";

struct Control {
    const wchar_t* progId;
    const wchar_t* clsid;
    const wchar_t* className;
    const wchar_t* bitmap;
};

const Control kControls[] = {
    {L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView", L"{17DA42E9-7713-4E27-9CBF-7232D8486056}", L"Tav2UrxDTMGUIView Class", L"102"},
    {L"Tav2UrxBasicDTMGUI.Offline", L"{C23F7202-CF3A-40EE-BDB9-6F2500694B42}", L"Offline Class", L"117"},
    {L"Tav2UrxBasicDTMGUI.Trend", L"{6731BEC3-CB59-4810-9105-AE15A09636D7}", L"Trend Class", L"111"},
    {L"Tav2UrxBasicDTMGUI.TAdress", L"{8BB67470-E63C-496B-A3D3-08959F4414A2}", L"TAdress Class", L"114"},
};

std::wstring DtmDll() { return testsupport::BuildPath(L"device\\Tav2UrxBasicDTM.dll"); }
std::wstring GuiDll() { return testsupport::BuildPath(L"gui\\Tav2UrxBasicDTMGUI.dll"); }

DWORD RunRegsvr32(const std::wstring& arguments)
{
    std::wstring command = L"regsvr32.exe /s " + arguments;
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return GetLastError() | 0x80000000;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

bool KeyExists(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The value's text, or "<missing>".
std::wstring Value(const std::wstring& path, const wchar_t* name = nullptr)
{
    wchar_t buffer[1024] = {};
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return buffer;
}

std::wstring Lower(std::wstring text)
{
    for (auto& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

class Registration : public ::testing::Test {
protected:
    // Whatever a test did, the prefix is left registered for the other tests.
    void TearDown() override
    {
        RunRegsvr32(L"\"" + DtmDll() + L"\"");
        RunRegsvr32(L"\"" + GuiDll() + L"\"");
    }
};

TEST_F(Registration, DtmClassKeysAsTheFrameReadsThem)
{
    ASSERT_EQ(0u, RunRegsvr32(L"\"" + DtmDll() + L"\""));
    const std::wstring clsidKey = std::wstring(L"CLSID\\") + kDtmClsid;
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {
        {L"Tav2UrxBasicDTM.DTMCore.1", L"DTMCore Class"},
        {L"Tav2UrxBasicDTM.DTMCore.1\\CLSID", kDtmClsid},
        {L"Tav2UrxBasicDTM.DTMCore", L"DTMCore Class"},
        {L"Tav2UrxBasicDTM.DTMCore\\CLSID", kDtmClsid},
        {L"Tav2UrxBasicDTM.DTMCore\\CurVer", L"Tav2UrxBasicDTM.DTMCore.1"},
        {clsidKey, L"DTMCore Class"},
        {clsidKey + L"\\ProgID", L"Tav2UrxBasicDTM.DTMCore.1"},
        {clsidKey + L"\\VersionIndependentProgID", L"Tav2UrxBasicDTM.DTMCore"},
        {clsidKey + L"\\TypeLib", L"{182D1C46-B1BF-452E-8186-13946ABF83F1}"},
        {std::wstring(L"AppID\\") + kDtmAppId, L"Tav2UrxBasicDTM"},
    };
    for (const auto& row : expected)
        EXPECT_EQ(row.second, Value(row.first)) << row.first;
    EXPECT_EQ(L"Apartment", Value(clsidKey + L"\\InprocServer32", L"ThreadingModel"));
    EXPECT_EQ(Lower(DtmDll()), Lower(Value(clsidKey + L"\\InprocServer32")));
    EXPECT_EQ(kDtmAppId, Value(clsidKey, L"AppID"));
    EXPECT_EQ(kDtmAppId, Value(L"AppID\\Tav2UrxBasicDTM.DLL", L"AppID"));
    EXPECT_TRUE(KeyExists(clsidKey + L"\\Programmable"));
    EXPECT_TRUE(KeyExists(clsidKey + L"\\Implemented Categories\\{036D1490-387B-11D4-86E1-00E0987270B9}"));
    EXPECT_TRUE(KeyExists(clsidKey + L"\\Implemented Categories\\{036D1491-387B-11D4-86E1-00E0987270B9}"));
    EXPECT_TRUE(KeyExists(L"TypeLib\\{182D1C46-B1BF-452E-8186-13946ABF83F1}\\1.0"));
    // The DLL's own dual interface is marshalled by the proxy code it carries.
    const std::wstring proxyClsid = L"{C3BA06D6-3D18-43CE-8C7C-21F6DDE2B327}";
    EXPECT_EQ(proxyClsid, Value(L"Interface\\" + proxyClsid + L"\\ProxyStubClsid32"));
    EXPECT_EQ(Lower(DtmDll()), Lower(Value(L"CLSID\\" + proxyClsid + L"\\InprocServer32")));
}

TEST_F(Registration, ControlKeysAsContainersReadThem)
{
    ASSERT_EQ(0u, RunRegsvr32(L"\"" + GuiDll() + L"\""));
    for (const Control& control : kControls) {
        const std::wstring clsidKey = std::wstring(L"CLSID\\") + control.clsid;
        const std::wstring versioned = std::wstring(control.progId) + L".1";
        EXPECT_EQ(control.className, Value(control.progId));
        EXPECT_EQ(control.clsid, Value(std::wstring(control.progId) + L"\\CLSID"));
        EXPECT_EQ(versioned, Value(std::wstring(control.progId) + L"\\CurVer"));
        EXPECT_EQ(control.clsid, Value(versioned + L"\\CLSID"));
        EXPECT_EQ(control.className, Value(clsidKey));
        EXPECT_EQ(versioned, Value(clsidKey + L"\\ProgID"));
        EXPECT_EQ(control.progId, Value(clsidKey + L"\\VersionIndependentProgID"));
        EXPECT_EQ(L"Apartment", Value(clsidKey + L"\\InprocServer32", L"ThreadingModel"));
        EXPECT_EQ(kGuiAppId, Value(clsidKey, L"AppID"));
        EXPECT_TRUE(KeyExists(clsidKey + L"\\Programmable"));
        EXPECT_TRUE(KeyExists(clsidKey + L"\\Control"));
        EXPECT_EQ(Lower(GuiDll() + L", " + control.bitmap), Lower(Value(clsidKey + L"\\ToolboxBitmap32")));
        EXPECT_EQ(L"0", Value(clsidKey + L"\\MiscStatus"));
        // RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT | ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST
        EXPECT_EQ(L"131473", Value(clsidKey + L"\\MiscStatus\\1"));
        EXPECT_EQ(L"{FAA6D807-A3F3-4F08-97E4-DF6CC93EA6FA}", Value(clsidKey + L"\\TypeLib"));
        EXPECT_EQ(L"1.0", Value(clsidKey + L"\\Version"));
    }
    EXPECT_EQ(L"Tav2UrxBasicDTMGUI", Value(std::wstring(L"AppID\\") + kGuiAppId));
    EXPECT_EQ(kGuiAppId, Value(L"AppID\\Tav2UrxBasicDTMGUI.DLL", L"AppID"));
}

// Registering twice and unregistering once removes every key of ours, and only ours.
TEST_F(Registration, TwiceThenUnregisterLeavesNothingOfOursAndKeepsSharedRoots)
{
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(0u, RunRegsvr32(L"\"" + DtmDll() + L"\""));
        ASSERT_EQ(0u, RunRegsvr32(L"\"" + GuiDll() + L"\""));
    }
    ASSERT_EQ(0u, RunRegsvr32(L"/u \"" + DtmDll() + L"\""));
    ASSERT_EQ(0u, RunRegsvr32(L"/u \"" + GuiDll() + L"\""));

    std::vector<std::wstring> gone = {
        L"Tav2UrxBasicDTM.DTMCore",
        L"Tav2UrxBasicDTM.DTMCore.1",
        std::wstring(L"CLSID\\") + kDtmClsid,
        std::wstring(L"AppID\\") + kDtmAppId,
        L"AppID\\Tav2UrxBasicDTM.DLL",
        std::wstring(L"AppID\\") + kGuiAppId,
        L"AppID\\Tav2UrxBasicDTMGUI.DLL",
        L"TypeLib\\{182D1C46-B1BF-452E-8186-13946ABF83F1}",
        L"TypeLib\\{FAA6D807-A3F3-4F08-97E4-DF6CC93EA6FA}",
    };
    for (const Control& control : kControls) {
        gone.push_back(control.progId);
        gone.push_back(std::wstring(control.progId) + L".1");
        gone.push_back(std::wstring(L"CLSID\\") + control.clsid);
    }
    for (const auto& key : gone)
        EXPECT_FALSE(KeyExists(key)) << key;
    EXPECT_TRUE(KeyExists(L"CLSID"));
    EXPECT_TRUE(KeyExists(L"AppID"));
    // The frame's FDT library is not ours to remove.
    EXPECT_TRUE(KeyExists(L"TypeLib\\{036D1471-387B-11D4-86E1-00E0987270B9}"));
}

} // namespace
