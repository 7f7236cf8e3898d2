#include "foundation/VariantStream.h"

#include "foundation/StreamReading.h"
#include "platform/com/ComPtr.h"
#include "platform/com/UniqueBstr.h"

#include <ocidl.h>

#include <cstring>

namespace {

// Bytes of the types stored raw; 0 for the types that travel as text or as an object.
ULONG ScalarSize(VARTYPE type)
{
    switch (type) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
        return 2;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    default:
        return 0;
    }
}

bool IsObjectType(VARTYPE type)
{
    return type == VT_DISPATCH || type == VT_UNKNOWN;
}

HRESULT WriteObject(IStream* stream, IUnknown* object)
{
    if (!object)
        return WriteClassStm(stream, CLSID_NULL);
    CComPtr<IPersistStream> persist;
    HRESULT hr = object->QueryInterface(IID_IPersistStream, persist.put_void());
    if (FAILED(hr)) {
        // IPersistStreamInit begins with the same methods, which is all OleSaveToStream calls.
        hr = object->QueryInterface(IID_IPersistStreamInit, persist.put_void());
        if (FAILED(hr))
            return hr;
    }
    return OleSaveToStream(persist, stream);
}

// The byte count includes the terminator, so that a null BSTR (count 0) and an empty one differ.
HRESULT WriteCountedBSTR(IStream* stream, BSTR text)
{
    const ULONG count = text ? SysStringByteLen(text) + sizeof(OLECHAR) : 0;
    HRESULT hr = stream->Write(&count, sizeof(count), nullptr);
    if (FAILED(hr) || count == 0)
        return hr;
    return stream->Write(text, count, nullptr);
}

HRESULT ReadCountedBSTR(IStream* stream, BSTR* text)
{
    *text = nullptr;
    ULONG count = 0;
    HRESULT hr = ReadStreamBytes(stream, &count, sizeof(count));
    if (hr != S_OK || count == 0)
        return hr;
    if (count < sizeof(OLECHAR))
        return E_FAIL;
    CUniqueBstr read;
    hr = ReadStreamBSTR(stream, count - sizeof(OLECHAR), read.Put());
    if (hr != S_OK)
        return hr;
    // The stored terminator is skipped; the BSTR keeps its own.
    OLECHAR terminator = 0;
    hr = ReadStreamBytes(stream, &terminator, sizeof(terminator));
    if (hr == S_OK)
        *text = read.Release();
    return hr;
}

HRESULT FailureOfRead(HRESULT hr)
{
    return hr == S_FALSE ? E_FAIL : hr;
}

} // namespace

HRESULT WriteVariantToStream(IStream* stream, const VARIANT& value)
{
    if (!stream)
        return E_POINTER;
    // A text is written as it stands: a copy would turn a null BSTR into an empty one on
    // some platforms, and the two have different stream forms.
    if (value.vt == VT_BSTR) {
        const VARTYPE type = VT_BSTR;
        const HRESULT hr = stream->Write(&type, sizeof(type), nullptr);
        return FAILED(hr) ? hr : WriteCountedBSTR(stream, value.bstrVal);
    }
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopy(&copy, const_cast<VARIANT*>(&value));
    if (FAILED(hr))
        return hr;

    const VARTYPE type = copy.vt;
    hr = stream->Write(&type, sizeof(type), nullptr);
    if (SUCCEEDED(hr)) {
        const ULONG size = ScalarSize(type);
        if (IsObjectType(type)) {
            hr = WriteObject(stream, copy.punkVal);
        } else if (size != 0) {
            hr = stream->Write(&copy.bVal, size, nullptr);
        } else {
            VARIANT text;
            VariantInit(&text);
            hr = VariantChangeType(&text, &copy, VARIANT_NOVALUEPROP, VT_BSTR);
            if (SUCCEEDED(hr))
                hr = WriteCountedBSTR(stream, text.bstrVal);
            VariantClear(&text);
        }
    }
    VariantClear(&copy);
    return hr;
}

HRESULT ReadVariantFromStream(IStream* stream, VARIANT* result)
{
    if (!result)
        return E_POINTER;
    VariantInit(result);
    if (!stream)
        return E_POINTER;

    VARTYPE type = VT_EMPTY;
    HRESULT hr = ReadStreamBytes(stream, &type, sizeof(type));
    if (hr != S_OK)
        return FailureOfRead(hr);
    if (IsObjectType(type))
        return DISP_E_BADVARTYPE;

    const ULONG size = ScalarSize(type);
    if (size != 0) {
        BYTE bytes[8] = {};
        hr = ReadStreamBytes(stream, bytes, size);
        if (hr != S_OK)
            return FailureOfRead(hr);
        result->vt = type;
        std::memcpy(&result->bVal, bytes, size);
        return S_OK;
    }

    VARIANT text;
    VariantInit(&text);
    hr = ReadCountedBSTR(stream, &text.bstrVal);
    if (hr != S_OK)
        return FailureOfRead(hr);
    text.vt = VT_BSTR;
    if (type == VT_BSTR) {
        *result = text;
        return S_OK;
    }
    hr = VariantChangeType(result, &text, 0, type);
    VariantClear(&text);
    if (FAILED(hr)) {
        VariantInit(result);
        return hr;
    }
    // Only what the writer can write again: a value without a text form (VT_NULL) would load,
    // and then every save of the data set would fail.
    VARIANT back;
    VariantInit(&back);
    hr = VariantChangeType(&back, result, VARIANT_NOVALUEPROP, VT_BSTR);
    VariantClear(&back);
    if (FAILED(hr)) {
        VariantClear(result);
        return DISP_E_BADVARTYPE;
    }
    return S_OK;
}
