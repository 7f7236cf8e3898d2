#pragma once
// The address of a device on its parent's bus, as the BusInformation element of an FDT DTM
// parameter document carries it. Each bus has its own form; this is their persistable base.
#include <windows.h>
#include <comutil.h>

#include "foundation/IPersistence.h"
#include "platform/com/ComPtr.h"
#include "platform/xmlschema/MsxmlUuids.h"

class CBusInformation : public IPersistence {
public:
    CBusInformation();
    ~CBusInformation() override;

    // Parse, then unmodified.
    void LoadFromXML(const _bstr_t& xml) override;
    _bstr_t WriteToXML() override;
    bool IsModified() override;
    void ClearModified() override;

    // Reads the object's part of any text that holds the element (the element alone or a whole
    // parameter document). A text that fails leaves the object as it was.
    virtual void Parse(const _bstr_t& xml) = 0;
    // The BusInformation element as text.
    virtual _bstr_t GetXML() = 0;
    // False (and logged) for an object of another bus.
    virtual bool IsEqual(CBusInformation* other) = 0;
    // A new object of the same class with the same values, owned by the caller.
    virtual CBusInformation* Clone() = 0;
    // A detached copy of the BusInformation element, ready to be inserted into another document.
    virtual void GetClonedNode(CComPtr<IXMLDOMNode>& node) = 0;

protected:
    bool m_modified;
};
