// The device class's data set: parameter ids and their slots, the persisted objects, and the
// items through which the DTM's controls read and write values and start device operations.
#include "device/DTMCoreImpl.h"
#include "foundation/Conversions.h"

#include "device/DataSetItem.h"
#include "device/DeviceOperation.h"
#include "dtmbase/FunctionActiveX.h"
#include "dtmbase/FunctionManagerImpl.h"
#include "dtmbase/PersistenceManager.h"
#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/SourceLocation.h"

namespace {

// Parameter groups 1 to 16: how many slots each has and where they start among the 200. Group 16
// takes the rest of the slots.
struct ParameterGroup {
    long size;
    size_t firstIndex;
};

const ParameterGroup kGroups[] = {
    /*  1 */ {11, 0},
    /*  2 */ {14, 11},
    /*  3 */ {2, 25},
    /*  4 */ {8, 27},
    /*  5 */ {8, 35},
    /*  6 */ {3, 43},
    /*  7 */ {6, 46},
    /*  8 */ {9, 52},
    /*  9 */ {1, 61},
    /* 10 */ {3, 62},
    /* 11 */ {6, 65},
    /* 12 */ {4, 71},
    /* 13 */ {17, 75},
    /* 14 */ {7, 92},
    /* 15 */ {2, 99},
    /* 16 */ {99, 101},
};

// Below the first parameter id an item is an operation (or its own slot); an id is its group
// times kIdsPerGroup plus its position in the group.
const long kItemOperationsEnd = DataSetItem::kOperatingMode;
const long kIdsPerGroup = 1000;

// The only values the controls may empty.
const long kMayBeEmpty[] = {DataSetItem::kEditedDescriptor, DataSetItem::kMessage, DataSetItem::kAutotuneAggressiveness,
                            DataSetItem::kManualSetpoint, DataSetItem::kAnalogOutput};

// The user-interface functions, in the order they are registered.
struct UserInterfaceFunction {
    long id;
    const wchar_t* progId;
};

const UserInterfaceFunction kFunctions[] = {
    {1, L"Tav2UrxBasicDTMGUI.Tav2UrxDTMGUIView"},
    {2, L"Tav2UrxBasicDTMGUI.Offline"},
    {3, L"Tav2UrxBasicDTMGUI.TAdress"},
    {4, L"Tav2UrxBasicDTMGUI.Trend"},
};

const wchar_t kDefaultTag[] = L"Tav II URX HART";

bool MayBeEmpty(long id)
{
    for (long allowed : kMayBeEmpty) {
        if (allowed == id)
            return true;
    }
    return false;
}

[[noreturn]] void ThrowInvalidIndex(long id)
{
    throw CBaseException(CODE_SITE(L"CDTMCoreImpl::GetParameterIndex"), ErrorCode::InvalidIndex,
                         _bstr_t(std::to_wstring(id).c_str()));
}

bool FindIndex(long id, size_t& index)
{
    // Below the first parameter id a number is its own slot (the controls read the flat data set that way).
    if (id >= 0 && id < kItemOperationsEnd) {
        index = static_cast<size_t>(id);
        return index < CDTMCoreImpl::kValueCount;
    }
    const long group = id / kIdsPerGroup;
    const long position = id % kIdsPerGroup;
    if (group < 1 || group > static_cast<long>(sizeof(kGroups) / sizeof(kGroups[0])))
        return false;
    const ParameterGroup& g = kGroups[group - 1];
    if (position >= g.size)
        return false;
    index = g.firstIndex + static_cast<size_t>(position);
    return index < CDTMCoreImpl::kValueCount;
}

} // namespace

size_t CDTMCoreImpl::GetParameterIndex(long id)
{
    size_t index = 0;
    if (!FindIndex(id, index))
        ThrowInvalidIndex(id);
    return index;
}

bool CDTMCoreImpl::IsParameterId(long id)
{
    size_t index = 0;
    return id >= kItemOperationsEnd && FindIndex(id, index);
}

_bstr_t CDTMCoreImpl::GetValue(long id) { return m_values[GetParameterIndex(id)].GetValue(); }

void CDTMCoreImpl::SetValue(long id, const _bstr_t& text) { m_values[GetParameterIndex(id)].SetValue(text); }

void CDTMCoreImpl::InitializeDataSet(CDeviceType&)
{
    m_deviceTag.SetValue(_bstr_t(kDefaultTag));
    for (CGuardedValue& value : m_values)
        value.SetValue(_bstr_t(L""));
    if (!m_dataSetRegistered) {
        // The tag and the 200 values, in this order, are the persisted objects of the data stream.
        CPersistenceManager* persistence = GetPersistenceManager();
        persistence->RegisterObject(&m_deviceTag);
        for (CGuardedValue& value : m_values)
            persistence->RegisterObject(&value);
        for (const UserInterfaceFunction& function : kFunctions) {
            GetFunctionManager()->RegisterFunction(
                new CFunctionActiveX(function.id, _bstr_t(function.progId), GetUIManager()));
        }
        m_dataSetRegistered = true;
    }
    FillDefaults();
    m_invalidInputCount = 0;
    m_identified = false;
}

void CDTMCoreImpl::GetItem(const _bstr_t& itemTag, _variant_t& value)
{
    const long item = CConversions::leading_long(itemTag);
    if (item == DataSetItem::kIdentified)
        value = _variant_t(m_identified.load() ? L"1" : L"0");
    else if (item == DataSetItem::kPrivateDialog)
        value = _variant_t(IsPrivateDialogEnabled() ? L"1" : L"0");
    else
        value = _variant_t(GetValue(item));
}

bool CDTMCoreImpl::SetItem(const _bstr_t& itemTag, const _variant_t& value)
{
    const long item = CConversions::leading_long(itemTag);
    if (item >= kItemOperationsEnd) {
        // No slot outside the data set: nothing may be written beside the 200 values.
        if (!IsParameterId(item))
            return false;
        const _bstr_t text(value);
        if (text.length() == 0 && !MayBeEmpty(item))
            return false;
        if (item == DataSetItem::kInvalidInputCount) {
            // A successful upload starts the count again while the controls still hold their
            // inputs; their later take-backs must not leave it below zero, or every download is
            // refused from then on.
            if (CConversions::leading_long(text) == 1)
                ++m_invalidInputCount;
            else if (m_invalidInputCount.load() > 0)
                --m_invalidInputCount;
        } else if (item == DataSetItem::kPstScheduleChanged) {
            const long flag = CConversions::leading_long(text);
            if (flag == 1)
                m_pstScheduleChanged = true;
            else if (flag == 0)
                m_pstScheduleChanged = false;
        }
        SetValue(item, text);
        return true;
    }
    switch (item) {
    case DeviceOperation::kCancel:
        // Read by the running operation; nothing is queued.
        m_cancel = 1;
        return true;
    case DeviceOperation::kPoll:
        // A poll waits behind any request already queued; the one running does not count.
        if (m_worker.GetCount() == 0)
            QueueRequest(RequestOperation, itemTag);
        return true;
    case DeviceOperation::kRestartOnline:
        RestartOnline();
        return true;
    default:
        QueueRequest(RequestOperation, itemTag);
        return true;
    }
}
