#pragma once
// The hooks through which the DTM base asks the device class for everything device-specific.
// CDTMBase answers each with a neutral default (GetLoggerConfiguration excepted: a device class
// must provide it); the device class overrides what it needs. Hooks run on their caller's thread.
#include <windows.h>
#include <comutil.h>
#include <comdef.h>
#include <msxml2.h>

#include "platform/com/ComPtr.h"

class CDeviceType;
class CDTMInformationDocumentImpl;
class CDTMParameterDocumentImpl;

class IDTMBaseCallback {
public:
    virtual ~IDTMBaseCallback() = default;

    // language: decimal LCID text. The device class loads its functions description for it.
    virtual void OnLanguageChanged(const _bstr_t& language) = 0;
    virtual bool IsDeviceTypeSupported(CDeviceType& deviceType) = 0;
    virtual _bstr_t GetVersionInfo() = 0;
    // The document arrives without content; the device class loads its template into it.
    virtual void FillInformationDocument(CDTMInformationDocumentImpl& document) = 0;
    // A non-empty text is taken as the whole DTM information document.
    virtual _bstr_t GetInformationTemplate() = 0;
    virtual void GetClassID(CLSID* classId) = 0;
    // Configures the process-wide logger; called before anything is logged.
    virtual void GetLoggerConfiguration() = 0;
    // Builds and registers the data-set objects for an accepted device type.
    virtual void InitializeDataSet(CDeviceType& deviceType) = 0;
    // The context of every log entry; must answer without failing.
    virtual _bstr_t GetTag() = 0;
    // false makes the DTM drop the channel again.
    virtual bool OnSetCommunication() = 0;
    // signalsItself (preset false): set when the device class sends
    // IDTMNotification::SignalPreparedToReleaseCommunication itself once its shutdown is done.
    virtual bool OnPrepareToReleaseCommunication(bool& signalsItself) = 0;
    virtual bool OnReleaseCommunication() = 0;
    virtual bool OnPrepareToRelease() = 0;
    virtual bool OnPrepareToDelete() = 0;
    // Runs a plain DTM function; the result is its success. reportsItself (preset false): set
    // when the device class reports the end with IDTMNotification::SignalFunctionFinished.
    virtual bool OnExecuteFunction(unsigned long functionId, const _bstr_t& invokeId, _bstr_t& text,
                                   bool& reportsItself) = 0;
    // Hands the parameter document the device's bus-address information.
    virtual void GetBusInformation(CDTMParameterDocumentImpl& document) = 0;
    // Takes over tag and bus address of an incoming parameter document; true when it did.
    virtual bool SetBusInformation(CDTMParameterDocumentImpl& document) = 0;
    // Kinds: 1 state changed, 2 data set about to be read, 3 read, 4 about to be written,
    // 5 written, 6 system GUI label changed.
    virtual void OnLibraryNotification(long kind) = 0;
    // Last changes to the functions document before the registry returns it.
    virtual void ModifyFunctionsDocument(CComPtr<IXMLDOMDocument2> document, long operationPhase) = 0;
    // Called on the frame's thread while the device's own threads may write the same values: the
    // device class guards every value both sides touch. value arrives empty.
    virtual void GetItem(const _bstr_t& itemTag, _variant_t& value) = 0;
    virtual bool SetItem(const _bstr_t& itemTag, const _variant_t& value) = 0;
    virtual void OnChildParameterChanged(const _bstr_t& text) = 0;
    virtual _bstr_t GetDeviceIdentificationInformation(CDeviceType& deviceType, const _bstr_t& protocolId) = 0;
};
