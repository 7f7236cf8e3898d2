/*
 * Holds the built-in description of each framework error code and answers lookups by code. A
 * constant table of code and text pairs is copied into the map of one static object while that
 * object is constructed, and lookups then read the map. SetText serves both the initial filling
 * and later replacement. Nothing here locks, so a SetText call must not overlap with lookups on
 * other threads.
 */
#include "foundation/DefaultErrorTextsImpl.h"

namespace {

// One row of the constant table. The text points to a literal, which lives as long as the module,
// so the row owns nothing. A new code needs a row here as well as its enum value; without one its
// description is the "_not_found_" text.
struct ErrorTextEntry {
    unsigned short code;
    const wchar_t* text;
};

// The texts are part of the interface (frames show them and match on them), so the old
// spellings ("Unknwon", "Catched") stay.
const ErrorTextEntry kErrorTexts[] = {
    {ErrorCode::NotSpecified, L"Not specified"},
    {ErrorCode::InvalidIndex, L"Invalid index"},
    {ErrorCode::InvalidConversion, L"Invalid conversion"},
    {ErrorCode::OutOfMemory, L"Out of memory"},
    {ErrorCode::UnknownError, L"Unknwon error"},
    {ErrorCode::InternalError, L"Internal implementation error"},
    {ErrorCode::InvalidStateTransition, L"Invalid state transition"},
    {ErrorCode::MissingResource, L"Missing Resource"},
    {ErrorCode::LanguageNotSupported, L"Language is not supported"},
    {ErrorCode::MissingRegistryEntry, L"Missing Registry Entry"},
    {ErrorCode::StreamError, L"Stream error"},
    {ErrorCode::InvalidKey, L"Invalid Key"},
    {ErrorCode::ItemNotFound, L"Item was not found in the collection"},
    {ErrorCode::StateMachine, L"Operation rejected by the state machine"},
    {ErrorCode::InvalidXml, L"Invalid XML format"},
    {ErrorCode::SchemaPathMissing, L"FDT schema path is not available"},
    {ErrorCode::NotInitialized, L"Class is not initialized"},
    {ErrorCode::DataSetLocked, L"DataSet is locked"},
    {ErrorCode::FunctionNotFound, L"Function not found"},
    {ErrorCode::NotSupported, L"Not supported"},
    {ErrorCode::NoActiveXControl, L"Function does not support an ActiveX control"},
    {ErrorCode::NoDocumentation, L"Function does not support documentation"},
    {ErrorCode::ComObjectCreation, L"Failed to create a COM object"},
    {ErrorCode::InvalidProgId, L"The ActiveX ProgId is not valid"},
    {ErrorCode::NoProtocols, L"No protocols available"},
    {ErrorCode::DtmHasOpenViews, L"DTM has open view(s)"},
    {ErrorCode::DtmIsBusy, L"DTM is busy"},
    {ErrorCode::DtmNotFound, L"DTM is not found in the topology"},
    {ErrorCode::InterfaceNotSupported, L"Requested interface is not supported"},
    {ErrorCode::DocumentNotAccepted, L"The parameter document was not accepted"},
    {ErrorCode::InvalidCommunicationPointer, L"Invalid Communication Pointer"},
    {ErrorCode::CannotCreateObject, L"Cannot create object"},
    {ErrorCode::ThreadCreation, L"Failed to create thread"},
    {ErrorCode::MissingAttribute, L"Missing attribute in XML"},
    {ErrorCode::InvalidCommunicationReference, L"Invalid communication reference"},
    {ErrorCode::InvokeIdModified, L"InvokeId was modified"},
    {ErrorCode::GitRegistration, L"Interface cannot be registered to the global interface table"},
    {ErrorCode::ComWrapper, L"Catched COM wrapper exception"},
    {ErrorCode::StdException, L"Catched standard C++ exception"},
    {ErrorCode::InvalidArgument, L"Invalid function argument"},
    {ErrorCode::XmlElementNotFound, L"Expected Xml element not found"},
    {ErrorCode::TypeMismatch, L"Type mismatch"},
    {ErrorCode::UnknownType, L"Unknown type"},
    {ErrorCode::InvalidCommunicationData, L"Invalid communication data"},
    {ErrorCode::InformationNotAvailable, L"Requested information is not available"},
    {ErrorCode::ProtocolNotSupported, L"Protocol is not supported"},
    {ErrorCode::InvalidXPath, L"Invalid XPath"},
    {ErrorCode::InvalidTagCharacter, L"Tag contains an invalid character"},
    {ErrorCode::UnknownParameter, L"Unknown Parameter"},
    {ErrorCode::DataSetCannotBeLocked, L"DataSet cannot be locked"},
    {ErrorCode::DataSetCannotBeUnlocked, L"DataSet cannot be unlocked"},
    {ErrorCode::Communication, L"FDT communication error"},
    {ErrorCode::Dpv1Error, L"DPV1 error code"},
    {ErrorCode::Timeout, L"Timeout"},
    {ErrorCode::ConnectionAborted, L"Connection aborted"},
    {ErrorCode::RequestDenied, L"Request denied"},
    {ErrorCode::NoResponse, L"No response available"},
    {ErrorCode::ChannelParametersRefused, L"Channel parameters not accepted"},
    {ErrorCode::NoJobForRequest, L"No job found for request"},
    {ErrorCode::UnsupportedFdtVersion, L"Unsupported FDT version"},
    {ErrorCode::MissingFile, L"Missing File"},
    {ErrorCode::SchemaVersion, L"Schema version error"},
    {ErrorCode::ProtocolSchemaNotFound, L"Protocol specific schema not found"},
    {ErrorCode::DeviceTypeNotSupported, L"Device type not supported"},
    {ErrorCode::ChannelScanFailed, L"Channel scan operation failed"},
    {ErrorCode::ChannelProtected, L"Channel is protected and cannot be modified"},
    {ErrorCode::NoConnection, L"No connection is established"},
    {ErrorCode::UnexpectedResponse, L"Unexpected response received"},
    {ErrorCode::InsufficientMarshaling, L"Insufficient COM marshaling"},
    {ErrorCode::UnexpectedFileContent, L"The file content is unexpected"},
    {ErrorCode::ChannelNotFound, L"The requested channel object was not found"},
    {ErrorCode::FrameRefused, L"Call to Frame Application returned an error or was not accepted"},
};

// Built when the library is loaded, before any thread of ours runs; only read afterwards.
CDefaultErrorTextsImpl g_defaultErrorTexts;

} // namespace

// Runs during static initialization for the object above. The rows consist of constants only, so
// they are in place before this constructor reads them.
CDefaultErrorTextsImpl::CDefaultErrorTextsImpl()
{
    // SetText is virtual, but during construction the call reaches this class's own version, even
    // if a derived class overrides it. If two rows had the same code, the later one would win.
    for (const ErrorTextEntry& entry : kErrorTexts)
        SetText(entry.code, entry.text);
}

// Adds a text for a new code or replaces the one already there; the code is not checked against
// the enum.
void CDefaultErrorTextsImpl::SetText(unsigned short code, const _bstr_t& text)
{
    // The index operator creates a missing entry first and then assigns, so this changes the map's
    // structure for a new code. That is why it must not run beside a GetText on another thread.
    m_texts[code] = text;
}

// Never fails for an unknown code, so callers building an error report need no check of their own.
// The text is returned by value, so a later SetText for the same code does not change what a
// caller already holds.
_bstr_t CDefaultErrorTextsImpl::GetText(unsigned short code) const
{
    // find leaves the map unchanged when the code is missing, where the index operator would add
    // an empty text and could not be used in a const method.
    const auto it = m_texts.find(code);
    // 516 gives its table text, while 2402 has no row and gives "_not_found_". The explicit
    // _bstr_t is needed: a bare literal and a _bstr_t can each convert to the other's type, so the
    // conditional would not compile.
    return it != m_texts.end() ? it->second : _bstr_t(L"_not_found_");
}

// Returns the implementation type rather than the interface. The object is static, so the pointer
// is never null and callers must not delete it.
CDefaultErrorTextsImpl* GetDefaultErrorTexts()
{
    // The language sets no order between static objects of different source files, so a static
    // constructor elsewhere must not rely on the table being filled yet.
    return &g_defaultErrorTexts;
}
