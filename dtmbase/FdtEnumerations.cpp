/*
 * Converts between enumeration numbers and the texts carried in FDT documents by scanning small
 * constant tables. Each public converter pairs one table with one fallback and hands both to
 * ToText or FromText, so supporting a new value normally takes just a new row. Where both
 * directions exist they share a table, except for operation phases. An input that matches no row
 * ends in the fallback, not in an error.
 */
#include "dtmbase/FdtEnumerations.h"

#include <cwchar>

namespace {

struct EnumText {
    long value;
    const wchar_t* text;
};

// N is deduced from the array, so a table can grow without a separate count. Rows are found by
// value, not position: CommunicationErrors starts at 1, so 0 finds no row and gets the fallback.
template <size_t N>
_bstr_t ToText(const EnumText (&table)[N], long value, const wchar_t* fallback)
{
    for (const EnumText& entry : table)
        if (entry.value == value)
            return entry.text;
    return fallback;
}

template <size_t N>
long FromText(const EnumText (&table)[N], const _bstr_t& text, long fallback)
{
    // A _bstr_t without a string converts to a null pointer, which wcscmp must not receive. Null
    // and empty texts both compare as the empty text, which no table contains, and so give the
    // fallback.
    const wchar_t* wanted = text.length() ? static_cast<const wchar_t*>(text) : L"";
    for (const EnumText& entry : table)
        if (wcscmp(entry.text, wanted) == 0)
            return entry.value;
    return fallback;
}

const EnumText CommunicationErrors[] = {
    {1, L"abort"},    {2, L"noConnection"},       {3, L"invalidCommunicationReference"},
    {4, L"notSupportedFeature"},                  {5, L"busy"},
    {6, L"noParallelServices"},                   {7, L"timeout"},
    {8, L"noPendingRequest"},                     {9, L"dtmSpecific"},
    {10, L"unknownError"},                        {11, L"sequenceTimeExpired"},
};

const EnumText MessageTypes[] = {
    {MessageExclamation, L"messageExclamation"},
    {MessageInformation, L"messageInformation"},
    {MessageQuestion, L"messageQuestion"},
    {MessageStop, L"messageStop"},
};

const EnumText OperationPhases[] = {
    {PhaseNotSupported, L"notSupported"}, {PhaseEngineering, L"engineering"}, {PhaseCommissioning, L"commissioning"},
    {PhaseRuntime, L"runtime"},           {PhaseService, L"service"},
};

// "notSupported" is written but never read back as a phase of its own.
const EnumText ReadableOperationPhases[] = {
    {PhaseEngineering, L"engineering"}, {PhaseCommissioning, L"commissioning"}, {PhaseRuntime, L"runtime"},
    {PhaseService, L"service"},
};

const EnumText UserLevels[] = {
    {UserObserver, L"observer"}, {UserOperator, L"operator"}, {UserMaintenance, L"maintenance"},
    {UserPlanningEngineer, L"planningEngineer"},
};

const EnumText DataSetStates[] = {
    {DataSetDefault, L"default"},                 {DataSetValidModified, L"validModified"},
    {DataSetInvalidModified, L"invalidModified"}, {DataSetAllDataLoaded, L"allDataLoaded"},
};

// The enumerators are unsigned long; brace initialisation of a long accepts them because they are
// constants that fit.
const EnumText FdtVersions[] = {
    {FdtVersion::Fdt_1_2, L"Fdt 1.2"},
    {FdtVersion::Fdt_1_2_1, L"Fdt 1.2.1"},
};

// GraphicStateNone (3) has no row, so it turns into the empty text.
const EnumText DeviceGraphicStates[] = {
    {GraphicStateDevice, L"device"},
    {GraphicStateDiagnosis, L"diagnosis"},
    {GraphicStateOem, L"oem"},
};

const EnumText DocumentClassifications[] = {
    {DocumentHelp, L"help"},
    {DocumentTechnicalDocumentation, L"technicalDocumentation"},
    {DocumentOrderingInformation, L"orderingInformation"},
    {DocumentMiscellaneous, L"miscellaneous"},
};

const EnumText CommunicationTypes[] = {
    {CommunicationSupported, L"supported"},
    {CommunicationRequired, L"required"},
};

const EnumText LevelsOfSupport[] = {
    {SupportFull, L"full"},
    {SupportPartial, L"partial"},
};

const EnumText ApplicationIds[] = {
    {1, L"fdtAdjustSetValue"},       {2, L"fdtAssetManagement"},   {3, L"fdtAuditTrail"},
    {4, L"fdtConfiguration"},        {5, L"fdtDiagnosis"},         {6, L"fdtForce"},
    {7, L"fdtManagement"},           {8, L"fdtObserve"},           {9, L"fdtOfflineCompare"},
    {10, L"fdtOfflineParameterize"}, {11, L"fdtOnlineCompare"},    {12, L"fdtOnlineParameterize"},
    {13, L"fdtIdentify"},            {14, L"fdtCalibration"},      {15, L"fdtMainOperation"},
    {16, L"fdtNetworkManagement"},
};

const EnumText LogLevels[] = {
    {5, L"LOG_LEVEL_LIBRARY_TRACE"}, {4, L"LOG_LEVEL_TRACE"}, {3, L"LOG_LEVEL_INFO"},
    {2, L"LOG_LEVEL_WARNING"},       {1, L"LOG_LEVEL_ERROR"},
};

} // namespace

_bstr_t CommunicationErrorToString(long error)
{
    return ToText(CommunicationErrors, error, L"");
}

_bstr_t MessageTypeToString(long messageType)
{
    // The fallback is not the first row: an unknown 7 becomes an information message, not an
    // exclamation.
    return ToText(MessageTypes, messageType, L"messageInformation");
}

_bstr_t OperationPhaseToString(long phase)
{
    return ToText(OperationPhases, phase, L"notSupported");
}

long OperationPhaseFromString(const _bstr_t& text)
{
    // The text "notSupported" has no row in this table but still yields 0, which equals
    // PhaseNotSupported, so a caller cannot tell it from an unknown text.
    return FromText(ReadableOperationPhases, text, 0);
}

_bstr_t UserLevelToString(long userLevel)
{
    return ToText(UserLevels, userLevel, L"observer");
}

long UserLevelFromString(const _bstr_t& text)
{
    // Case matters: "operator" gives 1, while "Operator" matches no row and falls to 0, the
    // observer level.
    return FromText(UserLevels, text, 0);
}

_bstr_t DataSetStateToString(long dataSetState)
{
    return ToText(DataSetStates, dataSetState, L"default");
}

long DataSetStateFromString(const _bstr_t& text)
{
    return FromText(DataSetStates, text, 0);
}

_bstr_t FdtVersionToString(long fdtVersion)
{
    return ToText(FdtVersions, fdtVersion, L"Fdt 1.2");
}

_bstr_t DeviceGraphicStateToString(DeviceGraphicState state)
{
    return ToText(DeviceGraphicStates, state, L"");
}

_bstr_t DocumentClassificationToString(DocumentClassification classification)
{
    return ToText(DocumentClassifications, classification, L"");
}

_bstr_t CommunicationTypeToString(CommunicationType type)
{
    return ToText(CommunicationTypes, type, L"");
}

_bstr_t LevelOfSupportToString(LevelOfSupport level)
{
    return ToText(LevelsOfSupport, level, L"");
}

_bstr_t ApplicationIdToString(long applicationId)
{
    return ToText(ApplicationIds, applicationId, L"");
}

int LogLevelFromString(const _bstr_t& text)
{
    // An unrecognised name gives 1, the same number as LOG_LEVEL_ERROR. The cast loses nothing,
    // because the rows hold only 1 to 5.
    return static_cast<int>(FromText(LogLevels, text, 1));
}
