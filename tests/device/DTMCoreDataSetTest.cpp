// The device's data set as the DTM's controls and the frame see it: parameter ids and their
// slots, the items with a meaning of their own, the defaults of a new instance, and the data set
// saved and loaded again.
#include "DeviceDtmTestSupport.h"

#include <map>
#include <sstream>
#include <vector>

#include "device/DTMCoreImpl.h"
#include "dtmbase/DeviceType.h"
#include "dtmbase/PersistenceManager.h"
#include "foundation/BaseException.h"
#include "tests/support/CaughtException.h"

namespace {

using namespace devicetest;

// The groups' parameter ids, first and last, as the data model lists them.
struct GroupIds {
    // Both ends are inclusive, so a group of one parameter has first equal to last, as 9000 has.
    // The thousands of an id give its group and the rest its offset within it.
    long first;
    long last;
};
// The group sizes add up to 200, the number of slots. Slots are handed out in this order without
// gaps: 1000 to 1010 take 0 to 10, so 2000 starts at 11 and 3000 at 25. Changing a range here
// shifts the slot of each later group.
const GroupIds kGroupIds[] = {
    {1000, 1010}, {2000, 2013}, {3000, 3001}, {4000, 4007}, {5000, 5007}, {6000, 6002},
    {7000, 7005}, {8000, 8008}, {9000, 9000}, {10000, 10002}, {11000, 11005}, {12000, 12003},
    {13000, 13016}, {14000, 14006}, {15000, 15001}, {16000, 16098},
};

// Gives the 200 ids in slot order. 20000 is not among them, although it can be read as an item.
std::vector<long> AllParameterIds()
{
    std::vector<long> ids;
    for (const GroupIds& group : kGroupIds) {
        for (long id = group.first; id <= group.last; ++id)
            ids.push_back(id);
    }
    return ids;
}

// The defaults of a new instance, one line per group as the data model gives them ("id: text").
const wchar_t kDefaultsTranscript[] =
    L"1000: 0; 1001: URX Device; 1002: Default Settings; 1003: 000000; 1004: 0; 1005: 0; 1006: URX Device; "
    L"1007: Default Settings; 1008: 0; 1009: 0; 1010: 0\n"
    L"3000: 1; 3001: \n"
    L"4000: 108-1-1; 4001: 0; 4003: 6; 4004: 1; 4005: 1; 4006: 0; 4007: 6\n"
    L"5000: 10; 5001: 1; 5002: 60; 5003: 3; 5004: 2; 5005: 30; 5006: 120; 5007: 2\n"
    L"6000: 0; 6001: 0; 6002: 0\n"
    L"7001: 0; 7002: 0; 7003: 0; 7004: 0; 7005: 0\n"
    L"8000: 100; 8001: 160; 8002: 20; 8003: 30; 8004: 0; 8005: -2; 8006: 13; 8007: 0; 8008: 0\n"
    L"9000: 0\n"
    L"10000: 100; 10001: 0\n"
    L"12002: 4; 12003: 4\n"
    L"16000: 30; 16001: 10; 16002: 60; 16003: 1; 16004: 4; 16005: 0; 16006: 10; 16007: 10; 16008: 10; "
    L"16009: 0; 16010: 0; 16011: 1; 16012: 2; 16018: 1; 16019: 1; 16020: 1; 16021: 1; 16037: ; 16038: \n";

// Cuts the transcript into lines and the lines at each semicolon, so a default text must not
// contain a semicolon itself. A repeated id would overwrite the earlier row and show up as a
// smaller map.
std::map<long, std::wstring> TranscribedDefaults()
{
    std::map<long, std::wstring> defaults;
    std::wistringstream lines(kDefaultsTranscript);
    std::wstring line;
    while (std::getline(lines, line)) {
        std::wistringstream rows(line);
        std::wstring row;
        while (std::getline(rows, row, L';')) {
            const size_t colon = row.find(L':');
            // Rows after the first of a line begin with a blank, which stol skips: " 1001: URX
            // Device" gives 1001.
            const long id = std::stol(row.substr(0, colon));
            std::wstring text = row.substr(colon + 1);
            // Removes the blank after the colon but keeps those inside the text. For "3001: "
            // nothing but the blank is left, find_first_not_of returns npos, and the erase empties
            // the text, which is the default meant.
            text.erase(0, text.find_first_not_of(L' '));
            defaults[id] = text;
        }
    }
    return defaults;
}

// The slot is the group's start plus the offset in the group: 16053 is 101 + 53 = 154. Numbers
// from 0 to 199 are taken as slots already and come back unchanged.
TEST(ParameterIndex, FollowsTheGroupTable)
{
    const struct {
        long id;
        size_t index;
    } cases[] = {{1000, 0}, {1010, 10}, {2000, 11}, {3000, 25}, {8008, 60}, {9000, 61}, {14006, 98},
                 {15000, 99}, {15001, 100}, {16000, 101}, {16053, 154}, {16098, 199}, {0, 0}, {199, 199}};
    for (const auto& c : cases)
        EXPECT_EQ(c.index, CDTMCoreImpl::GetParameterIndex(c.id)) << c.id;
}

// An id just past its group must not slide into the next group's slots: 1011 would otherwise land
// on slot 11, which belongs to 2000. 20000 is refused here too, since that item has no slot.
TEST(ParameterIndex, RefusesWhatHasNoSlot)
{
    // Past a group's size, outside the 16 groups, beyond the 200 slots, negative.
    for (long id : {1011L, 2014L, 9001L, 15002L, 16099L, 17000L, 20000L, 200L, 999L, -1L, 999999L}) {
        EXPECT_EQ(513, testsupport::CaughtBaseException([&] { CDTMCoreImpl::GetParameterIndex(id); }).GetErrorCode())
            << id;
    }
}

class DataSet : public DeviceDtmFixture {};

// Ids that the transcript does not list are expected to be empty, so a default that appears where
// none belongs fails as well as a wrong one.
TEST_F(DataSet, NewInstanceHoldsTheDefaults)
{
    MakeConfigured();
    const std::map<long, std::wstring> defaults = TranscribedDefaults();
    // Guards the transcript and its parsing: a lost or doubled row would otherwise just turn into
    // an expected empty text.
    ASSERT_EQ(69u, defaults.size());
    size_t nonEmpty = 0;
    for (long id : AllParameterIds()) {
        const auto found = defaults.find(id);
        const std::wstring expected = found == defaults.end() ? L"" : found->second;
        // 15000 answers the identified flag, which a new instance has not.
        const std::wstring text = Item(id);
        EXPECT_EQ(id == 15000 ? L"0" : expected, text) << id;
        nonEmpty += text.empty() ? 0 : 1;
    }
    // The 66 non-empty defaults, and 15000 answering "0".
    EXPECT_EQ(67u, nonEmpty);
}

// Writes a different text to each edge id, so that two ids sharing a slot, or a write landing one
// slot off, would show when the texts are read back.
TEST_F(DataSet, GroupEdgesAreReadAndWrittenAndTheirNeighboursRefused)
{
    MakeConfigured();
    for (const GroupIds& group : kGroupIds) {
        for (long id : {group.first, group.last}) {
            if (id == 15000)
                continue;  // answers the identified flag
            const std::wstring text = L"value " + std::to_wstring(id);
            EXPECT_EQ(VARIANT_TRUE, SetItem(id, _variant_t(text.c_str()))) << id;
            EXPECT_EQ(text, Item(id)) << id;
        }
        // One past the end, such as 1011 or 16099. The read reports the data set's error 513 as an
        // HRESULT, 0x80040201, while the write answers VARIANT_FALSE.
        const long outside = group.last + 1;
        HRESULT hr = S_OK;
        EXPECT_EQ(L"<none>", Item(outside, &hr)) << outside;
        EXPECT_EQ(static_cast<HRESULT>(0x80040000 + 513), hr) << outside;
        EXPECT_EQ(VARIANT_FALSE, SetItem(outside, _variant_t(L"x"))) << outside;
    }
    // Nothing landed beside the values: the neighbours' slots kept their texts.
    EXPECT_EQ(L"value 16000", Item(16000));
    EXPECT_EQ(L"value 1010", Item(1010));
    // These lie outside the groups altogether. 500 is refused because it is neither a slot number
    // below 200 nor in a group that starts at 1000 or above.
    for (long id : {17000L, 99999L, -1000L, 500L}) {
        HRESULT hr = S_OK;
        Item(id, &hr);
        EXPECT_EQ(static_cast<HRESULT>(0x80040000 + 513), hr) << id;
    }
}

// Tries to empty each value and checks the answer and the stored text together: a refused write
// must leave the old text in place. Where the value was empty before, the answer alone tells
// acceptance from refusal.
TEST_F(DataSet, OnlyFiveValuesMayBeEmptied)
{
    MakeConfigured();
    for (long id : AllParameterIds()) {
        if (id == 15001)
            continue;  // a counter, whatever the text
        const std::wstring before = Item(id);
        const bool mayBeEmpty = id == 1007 || id == 3001 || id == 8008 || id == 9000 || id == 10002;
        EXPECT_EQ(mayBeEmpty ? VARIANT_TRUE : VARIANT_FALSE, SetItem(id, _variant_t(L""))) << id;
        // Reading 15000 gives the identified flag and not a stored text, so for it just the
        // refusal is checked.
        if (id != 15000) {
            EXPECT_EQ(mayBeEmpty ? L"" : before, Item(id)) << id;
        }
    }
}

// Covers items whose reading or writing does more than move a text. 20000 mirrors the last
// PrivateDialogEnabled call and has no slot in the data set.
TEST_F(DataSet, ItemsWithAMeaningOfTheirOwn)
{
    MakeConfigured();
    EXPECT_EQ(L"0", Item(15000));
    EXPECT_EQ(L"0", Item(20000));
    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(S_OK, m_dtm->PrivateDialogEnabled(VARIANT_TRUE, &result));
    EXPECT_EQ(L"1", Item(20000));
    ASSERT_EQ(S_OK, m_dtm->PrivateDialogEnabled(VARIANT_FALSE, &result));
    EXPECT_EQ(L"0", Item(20000));

    // Numbers, not only texts, arrive from the controls.
    EXPECT_EQ(VARIANT_TRUE, SetItem(15001, _variant_t(1L)));
    EXPECT_EQ(VARIANT_TRUE, SetItem(15001, _variant_t(L"1")));
    EXPECT_EQ(VARIANT_TRUE, SetItem(15001, _variant_t(L"0")));
    // Reading 15001 returns the last text written, not the count: after 1, 1 and 0 one invalid
    // input is still counted, but the item reads "0".
    EXPECT_EQ(L"0", Item(15001));
    EXPECT_EQ(VARIANT_TRUE, SetItem(16036, _variant_t(L"5")));
    EXPECT_EQ(L"5", Item(16036));

    // Operations: accepted, and nothing to run them on while the device is offline.
    for (const wchar_t* operation : {L"23", L"24", L"29", L"9", L"abc", L"-3"})
        EXPECT_EQ(VARIANT_TRUE, SetItem(std::wstring(operation), _variant_t(L""))) << operation;
}

// Uses the class without a frame, because the count and the flag are asked from its methods.
// Writing "1" to 15001 adds an invalid input and "0" takes one back, so 1, 1, 0 leaves one.
TEST(DeviceClassItems, CountAndFlagFollowTheirItems)
{
    testsupport::ComApartment com;
    CDTMCoreImpl device;
    _variant_t one(L"1"), zero(L"0"), five(L"5");
    device.SetItem(_bstr_t(L"15001"), one);
    device.SetItem(_bstr_t(L"15001"), one);
    device.SetItem(_bstr_t(L"15001"), zero);
    EXPECT_EQ(1, device.GetInvalidInputCount());
    // Take-backs of inputs the count no longer holds leave it at zero.
    device.SetItem(_bstr_t(L"15001"), zero);
    device.SetItem(_bstr_t(L"15001"), zero);
    EXPECT_EQ(0, device.GetInvalidInputCount());
    // Shows that the count really stopped at zero: had the surplus take-backs made it negative,
    // one more input would not bring it to 1.
    device.SetItem(_bstr_t(L"15001"), one);
    EXPECT_EQ(1, device.GetInvalidInputCount());
    device.SetItem(_bstr_t(L"16036"), one);
    EXPECT_TRUE(device.IsPstScheduleChanged());
    // Any of the texts tried other than "0" sets the flag, so 5 keeps it set, and "0" clears it.
    device.SetItem(_bstr_t(L"16036"), five);
    EXPECT_TRUE(device.IsPstScheduleChanged());
    device.SetItem(_bstr_t(L"16036"), zero);
    EXPECT_FALSE(device.IsPstScheduleChanged());
    // A refused id changes no counter either.
    EXPECT_FALSE(device.SetItem(_bstr_t(L"15002"), one));
    EXPECT_EQ(1, device.GetInvalidInputCount());
}

// The order matters: the object is initialized, its own device type is filled by CopyTo, and then
// the data set is built from the same type.
TEST(DeviceClassDataSet, IsRegisteredOncePerObject)
{
    testsupport::ComApartment com;
    CDTMCoreImpl device;
    ASSERT_TRUE(device.Initialize(GetModuleHandleW(nullptr), CComPtr<IDtm>()));
    CDeviceType deviceType(B(DeviceTypeDocument()), &device);
    deviceType.CopyTo(*device.GetDeviceType());
    ASSERT_NO_THROW(device.InitializeDataSet(deviceType));
    // Taken while the values are still the defaults. Parameters registered twice by the second
    // build would be counted twice and make the later size larger.
    const unsigned long size = device.GetPersistenceManager()->CalculatePersistSize();
    device.SetValue(1001, _bstr_t(L"CHANGED"));
    // A second build of the data set starts from the defaults again, on the same 201 objects.
    ASSERT_NO_THROW(device.InitializeDataSet(deviceType));
    EXPECT_EQ(size, device.GetPersistenceManager()->CalculatePersistSize());
    EXPECT_EQ(std::wstring(L"URX Device"), static_cast<const wchar_t*>(device.GetValue(1001)));
    device.Terminate();
}

// Each value gets a text of its own, so values exchanged between slots on saving or loading are
// noticed. 15000 and 15001 are left out because they stand for a flag and a counter.
TEST_F(DataSet, SavedAndLoadedAgainWithEveryValue)
{
    MakeConfigured();
    const std::vector<long> ids = AllParameterIds();
    for (long id : ids) {
        if (id != 15000 && id != 15001) {
            ASSERT_EQ(VARIANT_TRUE, SetItem(id, _variant_t((L"saved " + std::to_wstring(id)).c_str()))) << id;
        }
    }
    CComPtr<IStream> stream = MemoryStream();
    // IsDirty answers S_OK for unsaved changes and S_FALSE for none. Saving with TRUE asks for the
    // dirty state to be cleared, which the check after it relies on.
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->IsDirty());
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(stream, TRUE));
    EXPECT_EQ(S_FALSE, As<IPersistStreamInit>()->IsDirty());
    // Saving leaves the stream position behind the data, so loading without this would start at
    // the end.
    Rewind(stream);

    // A second frame with its own DTM does the loading, so the values can come from nowhere but
    // the stream.
    frame::CTestFrame otherFrame;
    CComPtr<IDtm> other = LoadStored(otherFrame, stream);
    ASSERT_TRUE(other);
    CComPtr<IPersistStreamInit> persist;
    persist.QueryFrom(other);
    VARIANT_BOOL result = VARIANT_FALSE;
    CComPtr<IDTMBaseServices> services;
    services.QueryFrom(other);
    for (long id : ids) {
        if (id == 15000 || id == 15001)
            continue;
        _variant_t value;
        ASSERT_EQ(S_OK, services->GetItem(B(std::to_wstring(id)), &value));
        EXPECT_EQ(L"saved " + std::to_wstring(id), Text(V_BSTR(&value))) << id;
    }
    // Neither loading nor reading the values may mark the DTM as changed, or a frame would be
    // asked to save an untouched project.
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    ASSERT_EQ(S_OK, other->Config(B(UserInformation(L"maintenance")), &result));
    ASSERT_EQ(S_OK, other->PrepareToRelease(&result));
    // The release completes asynchronously and is reported by an event, so messages are pumped
    // before the frame goes out of scope.
    otherFrame.PumpUntil(30000, [&] {
        return otherFrame.Container().Log().CountOf(L"IDtmEvents::OnPreparedToRelease") > 0;
    });
}

// The value is changed after saving, so "FIRST" can come back only if the load really overwrites
// what the object holds. 1002 was not touched and must return with its default.
TEST_F(DataSet, LoadedAgainIntoTheSameObjectAfterPrepareToRelease)
{
    MakeConfigured();
    ASSERT_EQ(VARIANT_TRUE, SetItem(1001, _variant_t(L"FIRST")));
    CComPtr<IStream> stream = MemoryStream();
    ASSERT_EQ(S_OK, As<IPersistStreamInit>()->Save(stream, TRUE));
    ASSERT_EQ(VARIANT_TRUE, SetItem(1001, _variant_t(L"CHANGED")));
    Rewind(stream);

    VARIANT_BOOL result = VARIANT_FALSE;
    ASSERT_EQ(VARIANT_TRUE, Call(m_dtm->PrepareToRelease(&result), result));
    // The data set is built again on the objects registered the first time.
    EXPECT_EQ(S_OK, As<IPersistStreamInit>()->Load(stream));
    EXPECT_EQ(L"FIRST", Item(1001));
    EXPECT_EQ(L"Default Settings", Item(1002));
    // The event of the earlier PrepareToRelease is awaited after the load, and the fixture's
    // reference is let go once it has arrived.
    PumpUntilFrameCall(L"IDtmEvents::OnPreparedToRelease");
    m_dtm.Release();
}

} // namespace
