#pragma once
// The DTMs linked below this DTM's channels, in the order the frame lists them. Entries live
// until the next Refresh or Clear; pointers from GetAt are valid only until then.
#include <windows.h>
#include <comutil.h>

class CLinkedDTM;
class IContainerServices;

class CLinkedDTMList {
public:
    virtual long GetCount() = 0;
    // Still owned by the list; 513 for an index outside the list.
    virtual CLinkedDTM* GetAt(long index) = 0;
    virtual void Clear() = 0;
    // Rebuilds the list from the frame's topology; the two selectors go to the frame unchanged.
    // 528 without container services, 557 for a protocol without a bus-information class.
    virtual void Refresh(const _bstr_t& selector1, const _bstr_t& selector2, const _bstr_t& protocolId) = 0;
    virtual ~CLinkedDTMList() = default;
    // Not owned.
    virtual void SetContainer(IContainerServices* container) = 0;
};
