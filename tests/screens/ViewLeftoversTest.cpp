// Every view draws only its own controls: its picture when it is the first page shown after its
// control opens equals, pixel for pixel over the page's visible area, its picture after every
// other page was shown in the same place. A page that leaves part of its area unpainted shows
// there what stood on the screen before it. The pictures are build/<arch>/view-<id>-first.png and,
// for a view that differs, view-<id>-after.png. The controls that show the clock are left out of
// the comparison. The pictures read the screen, so this test runs alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "ScreenFixture.h"
#include "gui/screens/ViewTable.h"
#include "platform/activex/AxHostWindow.h"

namespace {

using testscreens::CMainControlFixture;
using testscreens::COfflineFixture;
using testscreens::CTrendFixture;

struct Picture {
    RECT area = {};  // screen coordinates
    std::vector<uint32_t> pixels;
    // The controls that show the clock (a date-time picker, a field whose text holds a time of
    // day), in screen coordinates: the minute may turn between two pictures.
    std::vector<RECT> clockAreas;
};

bool ShowsTimeOfDay(const wchar_t* text)
{
    for (const wchar_t* c = text; *c; ++c) {
        if (*c == L':' && c > text && iswdigit(c[-1]) && iswdigit(c[1]) && iswdigit(c[2]))
            return true;
    }
    return false;
}

BOOL CALLBACK CollectClockArea(HWND child, LPARAM areas)
{
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 256);
    if (IsWindowVisible(child) && (wcscmp(className, DATETIMEPICK_CLASSW) == 0 || ShowsTimeOfDay(text))) {
        RECT area = {};
        GetWindowRect(child, &area);
        reinterpret_cast<std::vector<RECT>*>(areas)->push_back(area);
    }
    return TRUE;
}

// The part of the view's window that its parent shows, as it is on the screen once everything
// pending has painted.
template <class Fixture>
Picture TakePicture(Fixture& fixture, HWND view)
{
    fixture.Pump();
    RedrawWindow(fixture.container.Window(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    fixture.Pump();
    Picture picture;
    RECT shown = {};
    GetClientRect(GetParent(view), &shown);
    MapWindowPoints(GetParent(view), nullptr, reinterpret_cast<POINT*>(&shown), 2);
    RECT window = {};
    GetWindowRect(view, &window);
    IntersectRect(&picture.area, &shown, &window);
    picture.pixels = frame::ReadScreenArea(picture.area);
    EnumChildWindows(view, CollectClockArea, reinterpret_cast<LPARAM>(&picture.clockAreas));
    return picture;
}

void Save(const Picture& picture, const std::wstring& name)
{
    frame::WritePng(testsupport::BuildPath(name + L".png"), reinterpret_cast<const unsigned char*>(picture.pixels.data()),
                    picture.area.right - picture.area.left, picture.area.bottom - picture.area.top);
}

// Empty when both are alike; else how many pixels differ and the rectangle that holds them, in
// the page's coordinates.
std::string Difference(const Picture& first, const Picture& after)
{
    if (!EqualRect(&first.area, &after.area))
        return "the page stands elsewhere";
    const int width = first.area.right - first.area.left;
    size_t differing = 0;
    RECT box = {width, 1 << 30, -1, -1};
    const auto onTheClock = [&](int x, int y) {
        const POINT at = {first.area.left + x, first.area.top + y};
        for (const Picture* picture : {&first, &after})
            for (const RECT& area : picture->clockAreas)
                if (PtInRect(&area, at))
                    return true;
        return false;
    };
    for (size_t i = 0; i < first.pixels.size() && i < after.pixels.size(); ++i) {
        if ((first.pixels[i] & 0xFFFFFF) == (after.pixels[i] & 0xFFFFFF))
            continue;
        const int x = static_cast<int>(i % static_cast<size_t>(width));
        const int y = static_cast<int>(i / static_cast<size_t>(width));
        if (onTheClock(x, y))
            continue;
        ++differing;
        box = {std::min<int>(box.left, x), std::min<int>(box.top, y), std::max<int>(box.right, x + 1),
               std::max<int>(box.bottom, y + 1)};
    }
    if (!differing && first.pixels.size() == after.pixels.size())
        return std::string();
    return std::to_string(differing) + " pixels differ, within (" + std::to_string(box.left) + ", " +
           std::to_string(box.top) + ")-(" + std::to_string(box.right) + ", " + std::to_string(box.bottom) + ")";
}

// The fake DTM's items: an online device with the values the pages show.
template <class Fixture>
void Fill(Fixture& fixture)
{
    auto& items = fixture.dtm->items;
    const std::pair<const wchar_t*, const wchar_t*> values[] = {
        {L"2000", L"12.5"}, {L"2003", L"42.0"}, {L"2006", L"31.4"}, {L"2009", L"88.2"},
        {L"2012", L"0"},    {L"4007", L"6"},    {L"4003", L"6"},    {L"3000", L"1"},
    };
    for (const auto& value : values)
        items[value.first] = value.second;
}

// The main control showing every page once, in the order of their ids.
void ShowEveryPage(CMainControlFixture& main)
{
    for (long id = 0; id < kViewCount; ++id) {
        ASSERT_NE(nullptr, main.OpenView(id)) << id;
        main.Pump();
    }
}

class ViewLeftovers : public ::testing::Test {
protected:
    void SetUp() override { RegisterAxHostWindowClass(GuiModule()); }

    // The Offline and Trend controls have one page each: shown first in the container, and shown
    // over the main control after it had shown all its pages, the main control closed then.
    template <class Fixture>
    void ExpectTheSinglePageDrawsOnlyItsOwnControls(const std::wstring& name)
    {
        Picture first;
        {
            Fixture single;
            Fill(single);
            ASSERT_TRUE(single.Open());
            first = TakePicture(single, single.Controller().GetView(0)->GetHwnd());
            Save(first, L"view-" + name + L"-first");
        }
        CMainControlFixture main;
        Fill(main);
        ASSERT_TRUE(main.Open());
        ShowEveryPage(main);
        Fixture single;
        Fill(single);
        ASSERT_TRUE(single.Open());
        main.Close();
        const Picture after = TakePicture(single, single.Controller().GetView(0)->GetHwnd());
        const std::string difference = Difference(first, after);
        EXPECT_EQ("", difference) << std::string(name.begin(), name.end());
        if (!difference.empty())
            Save(after, L"view-" + name + L"-after");
    }

    testsupport::ComApartment m_com;
};

TEST_F(ViewLeftovers, EveryPageOfTheMainControlDrawsOnlyItsOwnControls)
{
    std::vector<Picture> first(kViewCount);
    for (long id = 0; id < kViewCount; ++id) {
        CMainControlFixture main;
        Fill(main);
        ASSERT_TRUE(main.Open()) << id;
        IApplicationView* view = main.OpenView(id);
        ASSERT_NE(nullptr, view) << id;
        first[id] = TakePicture(main, view->GetHwnd());
        Save(first[id], L"view-" + std::to_wstring(id) + L"-first");
    }
    CMainControlFixture main;
    Fill(main);
    ASSERT_TRUE(main.Open());
    ShowEveryPage(main);
    for (long id = 0; id < kViewCount; ++id) {
        IApplicationView* view = main.OpenView(id);
        ASSERT_NE(nullptr, view) << id;
        const Picture after = TakePicture(main, view->GetHwnd());
        const std::string difference = Difference(first[id], after);
        EXPECT_EQ("", difference) << "view " << id;
        if (!difference.empty())
            Save(after, L"view-" + std::to_wstring(id) + L"-after");
    }
}

HWND FindTree(HWND parent)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (std::wstring(name) == WC_TREEVIEWW)
            return child;
        if (HWND found = FindTree(child))
            return found;
    }
    return nullptr;
}

// The colours of an image of the list and how many of its pixels have each, its transparent
// ones left out (those that differ drawn on white and on black).
std::map<uint32_t, int> OpaqueColours(HIMAGELIST images, int index)
{
    int width = 0, height = 0;
    ImageList_GetIconSize(images, &width, &height);
    std::vector<uint32_t> drawn[2];
    const COLORREF backgrounds[2] = {RGB(255, 255, 255), RGB(0, 0, 0)};
    HDC screen = GetDC(nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(info.bmiHeader), width, -height, 1, 32, BI_RGB};
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, bitmap);
        RECT all = {0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(backgrounds[pass]);
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        ImageList_Draw(images, index, memory, 0, 0, ILD_NORMAL);
        GdiFlush();
        const uint32_t* first = static_cast<const uint32_t*>(bits);
        drawn[pass].assign(first, first + width * height);
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    std::map<uint32_t, int> colours;
    for (size_t i = 0; i < drawn[0].size(); ++i)
        if ((drawn[0][i] & 0xFFFFFF) == (drawn[1][i] & 0xFFFFFF))
            ++colours[drawn[0][i] & 0xFFFFFF];
    return colours;
}

// The navigation tree's first entry shows the whole of its icon: every pixel of the icon's
// colours is on the screen at the entry, left of its text.
TEST_F(ViewLeftovers, TheRootEntryShowsItsWholeIcon)
{
    CMainControlFixture main;
    Fill(main);
    ASSERT_TRUE(main.Open());
    main.Pump();
    HWND tree = FindTree(main.container.ControlWindow());
    ASSERT_NE(nullptr, tree);
    HTREEITEM root = TreeView_GetRoot(tree);
    TVITEMW item = {};
    item.mask = TVIF_IMAGE;
    item.hItem = root;
    ASSERT_TRUE(TreeView_GetItem(tree, &item));
    const std::map<uint32_t, int> icon = OpaqueColours(TreeView_GetImageList(tree, TVSIL_NORMAL), item.iImage);
    ASSERT_FALSE(icon.empty());
    RECT text = {};
    ASSERT_TRUE(TreeView_GetItemRect(tree, root, &text, TRUE));
    RECT entry = {0, 0, text.left, TreeView_GetItemHeight(tree)};
    MapWindowPoints(tree, nullptr, reinterpret_cast<POINT*>(&entry), 2);
    RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    std::map<uint32_t, int> shown;
    for (uint32_t pixel : frame::ReadScreenArea(entry))
        ++shown[pixel & 0xFFFFFF];
    for (const auto& colour : icon)
        EXPECT_GE(shown[colour.first], colour.second) << std::hex << colour.first;
}

TEST_F(ViewLeftovers, TheOfflineAndTrendPagesDrawOnlyTheirOwnControls)
{
    ExpectTheSinglePageDrawsOnlyItsOwnControls<COfflineFixture>(L"offline");
    ExpectTheSinglePageDrawsOnlyItsOwnControls<CTrendFixture>(L"trend");
}

} // namespace
