#pragma once
// The DTM parameter document that the frame receives from IDtmParameter::GetParameters; also a
// reader of parameter documents that the frame or other DTMs hand over.
#include <windows.h>
#include <comutil.h>
#include <msxml2.h>

#include "platform/com/ComPtr.h"

class CBusInformation;

class CDTMParameterDocument {
public:
    // Refreshes the document from the owner's current state and returns its text.
    virtual _bstr_t GetParameters() = 0;
    virtual ~CDTMParameterDocument() = default;

    // 0 default, 1 validModified, 2 invalidModified, 3 allDataLoaded; any other number "default".
    virtual void SetDataSetState(int state) = 0;
    // Any text other than the four names gives 0.
    virtual int GetDataSetState() = 0;
    virtual _bstr_t GetTag() = 0;
    virtual void SetTag(const _bstr_t& tag) = 0;
    // The empty text when there is no document.
    virtual _bstr_t GetXML() = 0;
    // Replaces the document's BusInformation by a copy of the object's element.
    virtual void SetBusInformation(CBusInformation* busInformation) = 0;
    // Lets the object read its own part of the whole document text.
    virtual void GetBusInformation(CBusInformation* busInformation) = 0;
    virtual void LoadTemplate(const _bstr_t& xml) = 0;
    virtual void LoadTemplateFromFile(const _bstr_t& path) = 0;
    // The document itself, shared; null before the first load.
    virtual CComPtr<IXMLDOMDocument2> GetDocument() = 0;
    virtual bool HasExportedVariables() = 0;
    virtual void SetModifiedInDevice(bool modified) = 0;
    virtual bool IsModifiedInDevice() = 0;
};
