/*
 * Interface for loading a language from a file or a string and looking up its texts by key.
 * GetErrorTextKey gives the key that belongs to an error code.
 */
#pragma once
// The process-wide table of language texts, keyed by text keys.
#include <comdef.h>

class CLanguageSupport {
public:
    virtual ~CLanguageSupport() = default;
    virtual bool HasText(const _bstr_t& key) = 0;
    // With append the texts already held stay.
    virtual void SetLanguage(const _bstr_t& file, const _bstr_t& language, bool append) = 0;
    virtual void SetLanguageFromString(const _bstr_t& text, const _bstr_t& language, bool append) = 0;
    virtual _bstr_t GetText(const _bstr_t& key) = 0;
    virtual _bstr_t GetErrorTextKey(unsigned short code) = 0;
    virtual _bstr_t GetLanguage() = 0;
    virtual void Clear() = 0;
    virtual void SetMissingPrefix(const _bstr_t& prefix) = 0;
    virtual void SetText(const _bstr_t& key, const _bstr_t& text) = 0;
};
