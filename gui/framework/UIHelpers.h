#pragma once
// Small stateless helpers that the framework and the device screens share.
#include <windows.h>
#include <comdef.h>
#include <comutil.h>
#include <msxml2.h>

#include <vector>

#include "device/PressureUnit.h"
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

// The "XML" resource of the user-interface library with that id as text; empty when missing.
_bstr_t LoadXmlResource(UINT id);
// An MSXML 3 document of the text, without validation or external resolution; null when the text
// is not well-formed or the document cannot be made.
CComPtr<IXMLDOMDocument2> LoadXmlDocument(const _bstr_t& xml);
// FindNodeText with an element's text content; the default for a null node or nothing selected.
_bstr_t GetNodeText(IXMLDOMNode* node, const _bstr_t& xpath, const _bstr_t& defaultText);
// A registry string of at most 254 characters; empty when it cannot be read.
_bstr_t ReadRegistryString(HKEY root, const _bstr_t& subKey, const _bstr_t& valueName);

// Fixed notation with exactly that many decimals, rounded.
_bstr_t FormatDouble(double value, int decimals);

// The unit's name as the controls show it; psi for a unit the table does not know.
_bstr_t GetPressureUnitName(long unit);
// Decimals of a pressure text in the unit: 1 for psi, 3 for bar, none for kPa and anything else.
int GetPressureDecimals(long unit);
float ConvertPressure(float value, long fromUnit, long toUnit);

_bstr_t GetRequiredModeName(long modeMask);
// The user's short date and time without seconds, for the date-time pickers.
_bstr_t GetLocaleDateTimeFormat();

_bstr_t MidText(const _bstr_t& text, unsigned start, unsigned count);
_bstr_t TrimTrailingBlanks(const _bstr_t& text);
void SplitAtAnyOf(const _bstr_t& text, std::vector<_bstr_t>& out, const _bstr_t& delimiters);
void SplitAtString(const _bstr_t& text, std::vector<_bstr_t>& out, const _bstr_t& delimiter);
