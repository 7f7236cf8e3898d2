#pragma once
// The small FDT documents of the communication provider: the communication-error document it
// passes on when the frame aborts, the abort document it sends, the connect-response document of
// an FDT 1.2 frame and the parent version read from such a document.
#include <windows.h>
#include <comutil.h>

#include "foundation/SchemaVersion.h"

// "<FDT><fdt:CommunicationError communicationError='...' tag='...'/></FDT>"; errorCode and
// descriptor are added only when not empty. Failures pass to the caller.
void MakeCommunicationErrorXml(_bstr_t& document, long error, const _bstr_t& tag, const _bstr_t& errorCode,
                               const _bstr_t& descriptor);
// An fdt:CommunicationError element anywhere; 526 for a text that does not load.
bool ContainsCommunicationError(const _bstr_t& document);
// The abort document for the connection of that reference; the reference stays text whatever it holds.
_bstr_t MakeAbortDocument(const _bstr_t& communicationReference);
// What an FDT 1.2 frame's connect response stands for: a parent of version 0.0.0.0.
_bstr_t DefaultConnectResponseDocument();
// The parent's FDT version (fdtvers:FDTVersion) of a connect-response document; raises when the
// document or one of the four numbers is missing or malformed.
SchemaVersion ReadParentFdtVersion(const _bstr_t& connectResponse);
// The all-zero GUID, which counts as no communication reference.
extern const wchar_t* const kNullCommunicationReference;
