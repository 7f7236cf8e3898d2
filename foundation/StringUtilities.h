#pragma once
// Small operations on texts. A null _bstr_t and an empty one are the same empty text.
#include <windows.h>
#include <objidl.h>
#include <comutil.h>

class CStringUtilities {
public:
    // Same length and characters; with ignoreCase letters compare regardless of case.
    static bool Equals(const _bstr_t& a, const _bstr_t& b, bool ignoreCase);
    static _bstr_t ToLower(const _bstr_t& text);
    // An empty part occurs in every text.
    static bool Contains(const _bstr_t& text, const _bstr_t& part);
    static bool StartsWith(const _bstr_t& text, const _bstr_t& prefix);
    static bool EndsWith(const _bstr_t& text, const _bstr_t& suffix);
    // The part before the first / after the last of any separator character; the whole text
    // when none occurs.
    static _bstr_t GetBeforeFirst(const _bstr_t& text, const _bstr_t& separators);
    static _bstr_t GetAfterLast(const _bstr_t& text, const _bstr_t& separators);
    static _bstr_t ReplaceFirst(const _bstr_t& text, const _bstr_t& what, const _bstr_t& with);

    // The stream encoding of one text; defined with the persistence primitives.
    static void WriteToStream(const _bstr_t& text, IStream* stream);
    static _bstr_t ReadFromStream(IStream* stream);
};
