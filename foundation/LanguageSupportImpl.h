#pragma once
// The language texts of one language at a time, loaded from a language document. A key that is
// not held comes back as the missing prefix ("##") followed by the key.
#include "foundation/CriticalSection.h"
#include "foundation/LanguageSupport.h"

#include <windows.h>
#include <msxml2.h>
#include <map>
#include <string>

class CLanguageSupportImpl : public CLanguageSupport {
public:
    CLanguageSupportImpl();
    ~CLanguageSupportImpl() override;
    CLanguageSupportImpl(const CLanguageSupportImpl&) = delete;
    CLanguageSupportImpl& operator=(const CLanguageSupportImpl&) = delete;

    bool HasText(const _bstr_t& key) override;
    void SetLanguage(const _bstr_t& file, const _bstr_t& language, bool append) override;
    void SetLanguageFromString(const _bstr_t& text, const _bstr_t& language, bool append) override;
    _bstr_t GetText(const _bstr_t& key) override;
    _bstr_t GetErrorTextKey(unsigned short code) override;
    _bstr_t GetLanguage() override;
    void Clear() override;
    void SetMissingPrefix(const _bstr_t& prefix) override;
    void SetText(const _bstr_t& key, const _bstr_t& text) override;

private:
    void ReadTexts(IXMLDOMDocument2* document, const _bstr_t& language, bool append);

    std::wstring m_file;
    std::wstring m_language;
    std::map<std::wstring, std::wstring> m_texts;
    CCriticalSection m_lock;
    std::wstring m_missingPrefix;
};

CLanguageSupportImpl* GetLanguageSupportInstance();
// The language text of the key from the process-wide table.
_bstr_t GetLanguageText(const _bstr_t& key);
