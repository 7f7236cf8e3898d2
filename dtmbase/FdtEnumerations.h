#pragma once
// The one place where the texts of FDT enumerations are spelled. ToString converters take the
// number and return a new text; FromString converters compare the text exactly (case-sensitive,
// whole text). None fails: unknown values and texts give the stated defaults.
#include "dtmbase/FdtEnumerationTypes.h"

#include <comutil.h>

// 1 "abort" ... 11 "sequenceTimeExpired"; anything else the empty text.
_bstr_t CommunicationErrorToString(long error);
// 0 exclamation, 1 information, 2 question, 3 stop; anything else "messageInformation".
_bstr_t MessageTypeToString(long messageType);
// 0 "notSupported" ... 4 "service"; anything else "notSupported".
_bstr_t OperationPhaseToString(long phase);
// "engineering" 1 ... "service" 4; anything else (also "notSupported") 0.
long OperationPhaseFromString(const _bstr_t& text);
// 0 "observer", 1 "operator", 2 "maintenance", 3 "planningEngineer"; anything else "observer".
_bstr_t UserLevelToString(long userLevel);
// The reverse; anything else 0 (observer).
long UserLevelFromString(const _bstr_t& text);
// 0 "default", 1 "validModified", 2 "invalidModified", 3 "allDataLoaded"; anything else "default".
_bstr_t DataSetStateToString(long dataSetState);
// The reverse; anything else 0.
long DataSetStateFromString(const _bstr_t& text);
// 0 "Fdt 1.2", 1 "Fdt 1.2.1"; anything else "Fdt 1.2".
_bstr_t FdtVersionToString(long fdtVersion);
// Anything outside the enumeration gives the empty text.
_bstr_t DeviceGraphicStateToString(DeviceGraphicState state);
_bstr_t DocumentClassificationToString(DocumentClassification classification);
_bstr_t CommunicationTypeToString(CommunicationType type);
_bstr_t LevelOfSupportToString(LevelOfSupport level);
// 1 "fdtAdjustSetValue" ... 16 "fdtNetworkManagement"; anything else the empty text.
_bstr_t ApplicationIdToString(long applicationId);
// "LOG_LEVEL_ERROR" 1 ... "LOG_LEVEL_LIBRARY_TRACE" 5; anything else 1.
int LogLevelFromString(const _bstr_t& text);
