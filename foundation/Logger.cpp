#include "foundation/Logger.h"

#include "foundation/SourceLocation.h"

bool CLogger::Log(int level, const _bstr_t& context, const CodeSite& site, const _bstr_t& text1,
                  const _bstr_t& text2) noexcept
{
    _bstr_t location;
    try {
        location = FormatCodeSite(site);
    } catch (...) {
        // Out of memory: the entry still goes out, without its location.
    }
    return Log(level, context, location, text1, text2);
}
