#pragma once
// What a creatable class adds to its object root: its class id, its creator (aggregatable by
// default), its registration script and its implemented categories.
#include "ComModule.h"
#include "ComObject.h"

template <class T, const CLSID* pclsid>
class CComCoClass {
public:
    typedef CComCreator2<CComCreator<CComObject<T>>, CComCreator<CComAggObject<T>>> _CreatorClass;

    static const CLSID& GetObjectCLSID() { return *pclsid; }
    static const ComCategoryEntry* GetCategoryMap() { return nullptr; }
    static HRESULT UpdateRegistry(BOOL) { return S_OK; }
};

#define DECLARE_NOT_AGGREGATABLE(cls) \
    typedef CComCreator2<CComCreator<CComObject<cls>>, CComFailCreator<CLASS_E_NOAGGREGATION>> _CreatorClass;

#define DECLARE_REGISTRY_RESOURCEID(id)                                              \
    static HRESULT UpdateRegistry(BOOL doRegister)                                   \
    {                                                                                \
        CComDllModule* module = ComModule();                                         \
        return module ? module->UpdateRegistryFromResource(id, doRegister) : E_FAIL; \
    }

#define BEGIN_CATEGORY_MAP(cls)                         \
    static const ComCategoryEntry* GetCategoryMap()     \
    {                                                   \
        static const ComCategoryEntry categories[] = {
#define IMPLEMENTED_CATEGORY(catid) {&catid},
#define END_CATEGORY_MAP() \
    {nullptr}};            \
        return categories; \
    }
