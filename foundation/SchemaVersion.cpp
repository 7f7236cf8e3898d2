#include "foundation/SchemaVersion.h"

#include "foundation/BaseException.h"
#include "foundation/CatchConvention.h"
#include "foundation/Conversions.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/StringUtilities.h"

namespace {

unsigned long DigitValue(wchar_t c)
{
    return (c >= L'0' && c <= L'9') ? static_cast<unsigned long>(c - L'0') : 0;
}

} // namespace

void SchemaVersion::Clear()
{
    Set(0, 0, 0, 0);
}

void SchemaVersion::Set(unsigned long newMajor, unsigned long newMinor, unsigned long newRelease,
                        unsigned long newBuild)
{
    major = newMajor;
    minor = newMinor;
    release = newRelease;
    build = newBuild;
}

void SchemaVersion::Assign(const SchemaVersion& other)
{
    Set(other.major, other.minor, other.release, other.build);
}

long SchemaVersion::Compare(unsigned long otherMajor, unsigned long otherMinor, unsigned long otherRelease,
                            unsigned long otherBuild) const
{
    const unsigned long mine[] = {major, minor, release, build};
    const unsigned long theirs[] = {otherMajor, otherMinor, otherRelease, otherBuild};
    for (int i = 0; i < 4; ++i) {
        const unsigned long difference = mine[i] - theirs[i];
        if (difference != 0)
            return static_cast<long>(difference);
    }
    return 0;
}

long SchemaVersion::CompareTo(const SchemaVersion& other) const
{
    return Compare(other.major, other.minor, other.release, other.build);
}

void SchemaVersion::Parse(const _bstr_t& text)
{
    CatchAndLog(CODE_SITE(L""), [&] {
        if (!CStringUtilities::Contains(text, L"."))
            throw CBaseException(CODE_SITE(L"SchemaVersion::Parse"), ErrorCode::SchemaVersion,
                                 _bstr_t(L""));
        const _bstr_t majorText = CStringUtilities::GetBeforeFirst(text, L".");
        major = static_cast<unsigned long>(CConversions::string_to_long(majorText, 10));

        const _bstr_t digits = CStringUtilities::GetAfterLast(text, L".");
        const wchar_t* p = static_cast<const wchar_t*>(digits);
        const unsigned int count = digits.length();
        if (count > 0)
            minor = DigitValue(p[0]);
        if (count > 1)
            release = DigitValue(p[1]);
        if (count > 2)
            build = DigitValue(p[2]);
    });
}
