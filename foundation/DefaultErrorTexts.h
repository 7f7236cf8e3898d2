/*
 * Gives each kind of framework failure a number, packs such a number into an HRESULT, and declares
 * the interface through which a number is turned into its description. A failure travels as its
 * code, and the text is looked up by that code in one table for the process.
 */
#pragma once
// The built-in English descriptions of the framework's error codes.
#include <windows.h>
#include <comutil.h>

// The framework's error codes, each described by the error-text table (DefaultErrorTextsImpl.cpp).
namespace ErrorCode {
// Unscoped with a fixed type, so a name passes directly as the unsigned short code that
// ErrorCodeResult and the text table take.
enum : unsigned short {
    // Each value is written out, so adding a name cannot shift the others. Codes leave the process
    // inside HRESULTs, so an existing number must keep its meaning.
    NotSpecified = 512,
    InvalidIndex = 513,
    InvalidConversion = 514,
    OutOfMemory = 515,
    UnknownError = 516,
    InternalError = 517,
    InvalidStateTransition = 518,
    MissingResource = 519,
    LanguageNotSupported = 520,
    MissingRegistryEntry = 521,
    StreamError = 522,
    InvalidKey = 523,
    ItemNotFound = 524,
    StateMachine = 525,
    InvalidXml = 526,
    SchemaPathMissing = 527,
    NotInitialized = 528,
    DataSetLocked = 529,
    FunctionNotFound = 530,
    NotSupported = 531,
    NoActiveXControl = 532,
    NoDocumentation = 533,
    ComObjectCreation = 534,
    InvalidProgId = 535,
    NoProtocols = 536,
    DtmHasOpenViews = 537,
    DtmIsBusy = 538,
    DtmNotFound = 539,
    InterfaceNotSupported = 540,
    DocumentNotAccepted = 541,
    InvalidCommunicationPointer = 542,
    CannotCreateObject = 543,
    ThreadCreation = 544,
    MissingAttribute = 545,
    InvalidCommunicationReference = 546,
    InvokeIdModified = 547,
    GitRegistration = 548,
    ComWrapper = 549,
    StdException = 550,
    InvalidArgument = 551,
    XmlElementNotFound = 552,
    TypeMismatch = 553,
    UnknownType = 554,
    InvalidCommunicationData = 555,
    InformationNotAvailable = 556,
    ProtocolNotSupported = 557,
    InvalidXPath = 558,
    InvalidTagCharacter = 559,
    UnknownParameter = 560,
    DataSetCannotBeLocked = 561,
    DataSetCannotBeUnlocked = 562,
    Communication = 563,
    Dpv1Error = 564,
    Timeout = 565,
    ConnectionAborted = 566,
    RequestDenied = 567,
    NoResponse = 568,
    ChannelParametersRefused = 569,
    NoJobForRequest = 570,
    UnsupportedFdtVersion = 571,
    MissingFile = 572,
    SchemaVersion = 573,
    ProtocolSchemaNotFound = 574,
    DeviceTypeNotSupported = 575,
    ChannelScanFailed = 576,
    ChannelProtected = 577,
    NoConnection = 578,
    UnexpectedResponse = 579,
    InsufficientMarshaling = 580,
    UnexpectedFileContent = 581,
    ChannelNotFound = 582,
    FrameRefused = 583,
    // No text of its own: its description is the unknown-code text.
    ConnectionExists = 2402,
};
} // namespace ErrorCode

// An error code as the DTM's services answer it in an HRESULT.
constexpr HRESULT ErrorCodeResult(unsigned short code)
{
    // The upper half marks a failure of the interface-specific facility and the code fills the
    // lower half: 516 is 0x204 and gives 0x80040204. An unsigned short cannot spill into the upper
    // half.
    return static_cast<HRESULT>(0x80040000UL | code);
}

// Lookup is by code alone. In CDefaultErrorTextsImpl, setting a code again replaces its text, and
// an unlisted code yields a marker text instead of an error.
class CDefaultErrorTexts {
public:
    virtual ~CDefaultErrorTexts() = default;
    virtual void SetText(unsigned short code, const _bstr_t& text) = 0;
    virtual _bstr_t GetText(unsigned short code) const = 0;
};

// The process-wide table.
CDefaultErrorTexts* GetErrorTexts();
