#pragma once
// Numeric values of FDT enumerations as the DTM keeps them; FdtEnumerations.h turns them into the
// texts the FDT documents carry. A fixed underlying type, so that any number (also one outside the
// enumeration) can be carried and converted.

// deviceGraphicState of fdt:DeviceIcon and fdt:DeviceBitmap.
enum DeviceGraphicState : long {
    GraphicStateDevice = 0,
    GraphicStateDiagnosis = 1,
    GraphicStateOem = 2,
    // An icon that carries no deviceGraphicState.
    GraphicStateNone = 3,
};

// documentClassification of fdt:DtmDocument.
enum DocumentClassification : long {
    DocumentHelp = 0,
    DocumentTechnicalDocumentation = 1,
    DocumentOrderingInformation = 2,
    DocumentMiscellaneous = 3,
};

// The child of fdt:DtmDocument that names the document.
enum DtmDocumentKind : long {
    DocumentKindFile = 0,    // fdt:DocumentFile
    DocumentKindUrl = 1,     // fdt:DocumentUrl
    DocumentKindProgram = 2, // fdt:DocumentExe
};

// communicationType of fdt:CommunicationTypeEntry.
enum CommunicationType : long {
    CommunicationSupported = 0,
    CommunicationRequired = 1,
};

// dataSetState of the DTM parameter document.
enum DataSetState : long {
    DataSetDefault = 0,
    DataSetValidModified = 1,
    DataSetInvalidModified = 2,
    DataSetAllDataLoaded = 3,
};

// levelOfSupport of a supported data-set format.
enum LevelOfSupport : long {
    SupportFull = 0,
    SupportPartial = 1,
};

// The FDT communication errors of fdt:CommunicationError (communicationError).
enum FdtCommunicationError : long {
    CommunicationErrorAbort = 1,
    CommunicationErrorNoConnection = 2,
    CommunicationErrorInvalidCommunicationReference = 3,
    CommunicationErrorNotSupportedFeature = 4,
    CommunicationErrorBusy = 5,
    CommunicationErrorNoParallelServices = 6,
    CommunicationErrorTimeout = 7,
    CommunicationErrorNoPendingRequest = 8,
    CommunicationErrorDtmSpecific = 9,
    CommunicationErrorUnknownError = 10,
    CommunicationErrorSequenceTimeExpired = 11,
};

// operationPhase of the functions document.
enum OperationPhase : long {
    PhaseNotSupported = 0,
    PhaseEngineering = 1,
    PhaseCommissioning = 2,
    PhaseRuntime = 3,
    PhaseService = 4,
};

// userLevel of the user information.
enum UserLevel : long {
    UserObserver = 0,
    UserOperator = 1,
    UserMaintenance = 2,
    UserPlanningEngineer = 3,
};

// The kind of a message the DTM shows the user.
enum MessageType : long {
    MessageExclamation = 0,
    MessageInformation = 1,
    MessageQuestion = 2,
    MessageStop = 3,
};

// The frame's FDT version.
namespace FdtVersion {
enum : unsigned long {
    Fdt_1_2 = 0,
    Fdt_1_2_1 = 1,
};
} // namespace FdtVersion
