#pragma once
// The DTM information document that the frame receives from IDtmInformation::GetInformation.
#include <windows.h>
#include <comutil.h>
#include <msxml2.h>

#include "platform/com/ComPtr.h"

class CDeviceType;

class CDTMInformationDocument {
public:
    virtual ~CDTMInformationDocument() = default;

    // release and build are written only for an FDT 1.2.1 frame.
    virtual void SetFdtVersion(unsigned long major, unsigned long minor, unsigned long release,
                               unsigned long build) = 0;
    // For an FDT 1.2 frame release and build are 0, whatever the document holds.
    virtual void GetFdtVersion(unsigned long& major, unsigned long& minor, unsigned long& release,
                               unsigned long& build) = 0;
    virtual void SetVersionInformation(const _bstr_t& name, const _bstr_t& vendor, const _bstr_t& version,
                                       const _bstr_t& date) = 0;
    // The paths stand in the reverse order of the calls.
    virtual void AddSchemaPath(const _bstr_t& busCategory, const _bstr_t& path) = 0;
    // Appends a copy of the descriptor's element; null does nothing.
    virtual void AddDeviceType(CDeviceType* deviceType) = 0;
    virtual _bstr_t GetXML() = 0;
    virtual void LoadTemplate(const _bstr_t& xml) = 0;
    virtual void LoadTemplateFromFile(const _bstr_t& path) = 0;
    // The document itself, shared; null before the first load.
    virtual CComPtr<IXMLDOMDocument2> GetDocument() = 0;
    virtual int GetDeviceTypeCount() = 0;
    // Attaches the descriptor to the index-th device type (from 0), which it then edits in place;
    // false, with the descriptor untouched, when there is no such device type.
    virtual bool GetDeviceType(int index, CDeviceType& deviceType) = 0;
    // Same DTM device-type id and same name, compared exactly.
    virtual bool ContainsDeviceType(CDeviceType& deviceType) = 0;
};
