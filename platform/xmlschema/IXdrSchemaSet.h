#pragma once
// The in-process view of our schema collection that the validator reads: the schema held under
// a namespace. Only CXdrSchemaCollection implements it; a collection that does not answer it is
// not ours.
#include "platform/xmlschema/XdrSchema.h"

#include <memory>
#include <string>

struct IXdrSchemaSet : public IUnknown {
    // Null when no schema is held under the namespace.
    virtual std::shared_ptr<const CXdrSchema> FindSchema(const std::wstring& ns) = 0;
};
__CRT_UUID_DECL(IXdrSchemaSet, 0x12cce55b, 0x0f45, 0x4c67, 0xb0, 0x90, 0xb1, 0xf0, 0xc8, 0x86, 0x36, 0xda)
