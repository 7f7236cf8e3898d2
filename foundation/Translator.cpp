/*
 * Walks all attributes of a document and swaps each value in braces for the language text of its
 * key. Values are written back one by one, so an exception midway leaves the earlier attributes
 * already translated.
 */
#include "foundation/Translator.h"

#include "foundation/BaseException.h"
#include "foundation/DefaultErrorTexts.h"
#include "foundation/FoundationServices.h"
#include "foundation/LanguageSupportImpl.h"
#include "foundation/SourceLocation.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ThrowIfFailed.h"

#include <comdef.h>

namespace {

// A key between braces; "{}" is the empty key.
bool IsKeyReference(const _bstr_t& value)
{
    const unsigned int length = value.length();
    // A single "{" must not pass, and an empty value has no last character to look at.
    if (length < 2)
        return false;
    const wchar_t* text = value;
    return text[0] == L'{' && text[length - 1] == L'}';
}

} // namespace

void CTranslator::TranslateAttributeValues(IXMLDOMNode* node)
{
    if (!node)
        throw CBaseException(CODE_SITE(L"CTranslator::TranslateAttributeValues"), ErrorCode::InvalidArgument, L"");

    CComPtr<IXMLDOMNodeList> attributes;
    // The leading // starts at the document root, whichever node is passed in.
    ThrowIfFailed(node->selectNodes(_bstr_t(L"//@*"), attributes.put()));
    if (!attributes)
        return;
    long count = 0;
    ThrowIfFailed(attributes->get_length(&count));
    for (long i = 0; i < count; ++i) {
        CComPtr<IXMLDOMNode> attribute;
        ThrowIfFailed(attributes->get_item(i, attribute.put()));
        if (!attribute)
            continue;
        _variant_t value;
        ThrowIfFailed(attribute->get_nodeValue(&value));
        if (value.vt != VT_BSTR)
            continue;
        const _bstr_t text(value.bstrVal, true);
        if (!IsKeyReference(text))
            continue;
        const wchar_t* chars = text;
        // Drops both braces: "{Name}" has length 6 and gives the 4 characters "Name". The length
        // is at least 2 here, so the subtraction can't wrap, and false lets key own the new BSTR.
        const _bstr_t key(SysAllocStringLen(chars + 1, text.length() - 2), false);
        const _bstr_t translated = GetLanguageSupport()->GetText(key);
        ThrowIfFailed(attribute->put_nodeValue(_variant_t(translated)));
    }
}
