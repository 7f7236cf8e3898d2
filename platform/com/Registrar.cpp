#include "Registrar.h"

#include <shlwapi.h>
#include <vector>

namespace {

struct Token {
    enum Kind { Word, Quoted, Open, Close, Equals, End } kind;
    std::wstring text;
};

class Tokenizer {
public:
    explicit Tokenizer(const std::wstring& text) : m_text(text) {}

    // Returns false on a malformed script (an unterminated string).
    bool Next(Token& token)
    {
        while (m_pos < m_text.size() && iswspace(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= m_text.size()) {
            token = {Token::End, L""};
            return true;
        }
        const wchar_t c = m_text[m_pos];
        if (c == L'\'') {
            std::wstring value;
            ++m_pos;
            for (;;) {
                if (m_pos >= m_text.size())
                    return false;
                if (m_text[m_pos] == L'\'') {
                    // A doubled quote stands for one quote inside the string.
                    if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == L'\'') {
                        value += L'\'';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                value += m_text[m_pos++];
            }
            token = {Token::Quoted, value};
            return true;
        }
        // A brace followed by a hex digit starts a GUID key, any other brace a block.
        if ((c == L'{' && !(m_pos + 1 < m_text.size() && iswxdigit(m_text[m_pos + 1]))) || c == L'}') {
            ++m_pos;
            token = {c == L'{' ? Token::Open : Token::Close, std::wstring(1, c)};
            return true;
        }
        if (c == L'=') {
            ++m_pos;
            token = {Token::Equals, L"="};
            return true;
        }
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !iswspace(m_text[m_pos]) && m_text[m_pos] != L'=' &&
               m_text[m_pos] != L'\'' && !(m_text[m_pos] == L'{' && m_pos > start) &&
               !(m_text[m_pos] == L'}' && m_text[start] != L'{'))
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == L'}' && m_text[start] == L'{')
            ++m_pos;  // closing brace of a GUID key
        token = {Token::Word, m_text.substr(start, m_pos - start)};
        return true;
    }

private:
    const std::wstring& m_text;
    size_t m_pos = 0;
};

// One parsed script node: a key with its flags, value and children, or a named value.
struct Node {
    bool isValue = false;
    bool noRemove = false;
    bool forceRemove = false;
    bool deleteKey = false;
    std::wstring name;
    bool hasValue = false;
    wchar_t type = L's';
    std::wstring value;
    std::vector<Node> children;
};

class Parser {
public:
    Parser(const std::wstring& text, const std::map<std::wstring, std::wstring>& replacements)
        : m_tokens(text), m_replacements(replacements)
    {
    }

    bool ParseBlockContents(std::vector<Node>& nodes, bool topLevel)
    {
        for (;;) {
            Token token;
            if (!Advance(token))
                return false;
            if (token.kind == Token::End)
                return topLevel;
            if (token.kind == Token::Close)
                return !topLevel;
            Node node;
            while (token.kind == Token::Word &&
                   (Is(token, L"NoRemove") || Is(token, L"ForceRemove") || Is(token, L"Delete") || Is(token, L"val"))) {
                if (Is(token, L"NoRemove"))
                    node.noRemove = true;
                else if (Is(token, L"ForceRemove"))
                    node.forceRemove = true;
                else if (Is(token, L"Delete"))
                    node.deleteKey = true;
                else
                    node.isValue = true;
                if (!Advance(token))
                    return false;
            }
            if (token.kind != Token::Word && token.kind != Token::Quoted)
                return false;
            node.name = Replace(token.text);
            if (!Advance(token))
                return false;
            if (token.kind == Token::Equals) {
                Token type, value;
                if (!Advance(type) || type.kind != Token::Word || type.text.size() != 1 || !Advance(value) ||
                    value.kind != Token::Quoted)
                    return false;
                node.hasValue = true;
                node.type = towlower(type.text[0]);
                node.value = Replace(value.text);
                if (!Advance(token))
                    return false;
            }
            if (token.kind == Token::Open) {
                if (node.isValue || !ParseBlockContents(node.children, false))
                    return false;
                m_pending = false;
            } else {
                m_pending = true;
                m_pendingToken = token;
            }
            nodes.push_back(std::move(node));
        }
    }

private:
    static bool Is(const Token& token, const wchar_t* word) { return _wcsicmp(token.text.c_str(), word) == 0; }

    bool Advance(Token& token)
    {
        if (m_pending) {
            m_pending = false;
            token = m_pendingToken;
            return true;
        }
        return m_tokens.Next(token);
    }

    std::wstring Replace(const std::wstring& text) const
    {
        std::wstring result;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'%') {
                const size_t end = text.find(L'%', i + 1);
                if (end != std::wstring::npos) {
                    auto found = m_replacements.find(text.substr(i + 1, end - i - 1));
                    if (found != m_replacements.end()) {
                        result += found->second;
                        i = end;
                        continue;
                    }
                }
            }
            result += text[i];
        }
        return result;
    }

    Tokenizer m_tokens;
    const std::map<std::wstring, std::wstring>& m_replacements;
    bool m_pending = false;
    Token m_pendingToken{Token::End, L""};
};

HKEY RootKey(const std::wstring& name)
{
    struct Root {
        const wchar_t* shortName;
        const wchar_t* longName;
        HKEY key;
    };
    static const Root roots[] = {
        {L"HKCR", L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {L"HKCU", L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKLM", L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {L"HKU", L"HKEY_USERS", HKEY_USERS},
    };
    for (const Root& root : roots)
        if (_wcsicmp(name.c_str(), root.shortName) == 0 || _wcsicmp(name.c_str(), root.longName) == 0)
            return root.key;
    return nullptr;
}

LONG SetValue(HKEY key, const wchar_t* name, const Node& node)
{
    if (node.type == L'd') {
        const DWORD number = wcstoul(node.value.c_str(), nullptr, 0);
        return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    }
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(node.value.c_str()),
                          static_cast<DWORD>((node.value.size() + 1) * sizeof(wchar_t)));
}

HRESULT RegisterNodes(HKEY parent, const std::vector<Node>& nodes)
{
    for (const Node& node : nodes) {
        if (node.isValue) {
            const LONG status = SetValue(parent, node.name.c_str(), node);
            if (status != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(status);
            continue;
        }
        if (node.forceRemove || node.deleteKey)
            SHDeleteKeyW(parent, node.name.c_str());
        if (node.deleteKey)
            continue;
        HKEY key = nullptr;
        LONG status = RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(status);
        if (node.hasValue)
            status = SetValue(key, nullptr, node);
        HRESULT hr = status == ERROR_SUCCESS ? RegisterNodes(key, node.children) : HRESULT_FROM_WIN32(status);
        RegCloseKey(key);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

void UnregisterNodes(HKEY parent, const std::vector<Node>& nodes)
{
    for (const Node& node : nodes) {
        if (node.isValue) {
            RegDeleteValueW(parent, node.name.c_str());
            continue;
        }
        if (node.deleteKey)
            continue;
        if (node.forceRemove) {
            SHDeleteKeyW(parent, node.name.c_str());
            continue;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExW(parent, node.name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            continue;
        UnregisterNodes(key, node.children);
        DWORD subkeys = 0, values = 0;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(key);
        // A key that others still use (subkeys or values not from this script) stays.
        if (!node.noRemove && subkeys == 0 && (values == 0 || (values == 1 && node.hasValue)))
            RegDeleteKeyW(parent, node.name.c_str());
    }
}

} // namespace

HRESULT CRegistrar::Run(const std::wstring& script, bool doRegister)
{
    Parser parser(script, m_replacements);
    std::vector<Node> roots;
    if (!parser.ParseBlockContents(roots, true))
        return DISP_E_EXCEPTION;
    for (const Node& root : roots) {
        HKEY key = RootKey(root.name);
        if (!key || root.isValue)
            return E_INVALIDARG;
    }
    for (const Node& root : roots) {
        HKEY key = RootKey(root.name);
        if (doRegister) {
            const HRESULT hr = RegisterNodes(key, root.children);
            if (FAILED(hr)) {
                UnregisterNodes(key, root.children);
                return hr;
            }
        } else {
            UnregisterNodes(key, root.children);
        }
    }
    return S_OK;
}

HRESULT CRegistrar::RunResource(HINSTANCE module, UINT id, bool doRegister)
{
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"REGISTRY");
    if (!resource)
        return HRESULT_FROM_WIN32(GetLastError());
    HGLOBAL loaded = LoadResource(module, resource);
    const DWORD size = SizeofResource(module, resource);
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        return E_FAIL;
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
    std::wstring script(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes, static_cast<int>(size), &script[0], length);
    return Run(script, doRegister);
}

HRESULT CRegistrar::ResourceRegister(HINSTANCE module, UINT id) { return RunResource(module, id, true); }

HRESULT CRegistrar::ResourceUnregister(HINSTANCE module, UINT id) { return RunResource(module, id, false); }
