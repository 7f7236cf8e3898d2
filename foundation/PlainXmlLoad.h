#pragma once
// Plain, non-validating loads of small XML texts and files into DOMDocument30, for the language
// documents and the string objects of the data set.
#include <windows.h>
#include <msxml2.h>
#include <comdef.h>

#include "platform/com/ComPtr.h"

// The document of the text; CBaseException 526 with the parser's reason when it does not load.
CComPtr<IXMLDOMDocument2> LoadPlainXmlText(const _bstr_t& text);
// The document of the file, or null with the parser's reason in error.
CComPtr<IXMLDOMDocument2> LoadPlainXmlFile(const _bstr_t& path, _bstr_t& error);
