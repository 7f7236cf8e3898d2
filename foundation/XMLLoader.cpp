#include "foundation/XMLLoader.h"

#include "foundation/SourceLocation.h"

void CXMLLoader::Validate(const CodeSite& site, const _bstr_t& xml, bool validate)
{
    Validate(FormatCodeSite(site), xml, validate);
}
