#pragma once
// __uuidof for the MSXML DOM interfaces, which mingw's msxml2.h declares without one, so that
// CComPtr's QueryInterface, QueryFrom and CoCreateInstance work on them. The identities are
// those of the published MSXML type library.
#include <windows.h>
#include <msxml2.h>

#define MSXML_DOM_UUID(I, l) __CRT_UUID_DECL(I, l, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60)
MSXML_DOM_UUID(IXMLDOMNode, 0x2933bf80)
MSXML_DOM_UUID(IXMLDOMDocument, 0x2933bf81)
MSXML_DOM_UUID(IXMLDOMNodeList, 0x2933bf82)
MSXML_DOM_UUID(IXMLDOMNamedNodeMap, 0x2933bf83)
MSXML_DOM_UUID(IXMLDOMAttribute, 0x2933bf85)
MSXML_DOM_UUID(IXMLDOMElement, 0x2933bf86)
MSXML_DOM_UUID(IXMLDOMText, 0x2933bf87)
MSXML_DOM_UUID(IXMLDOMDocument2, 0x2933bf95)
#undef MSXML_DOM_UUID
__CRT_UUID_DECL(IXMLDOMParseError, 0x3efaa426, 0x272f, 0x11d2, 0x83, 0x6f, 0x00, 0x00, 0xf8, 0x7a, 0x77, 0x82)
__CRT_UUID_DECL(IXMLDOMSchemaCollection, 0x373984c8, 0xb845, 0x449b, 0x91, 0xe7, 0x45, 0xac, 0x83, 0x03, 0x6a, 0xde)
