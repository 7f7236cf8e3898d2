#include "gui/framework/validators/CValidatorTextRelay.h"

_bstr_t CValidatorTextRelay::GetTextByKey(const _bstr_t& key)
{
    ITextResource* texts = Newest();
    return texts ? texts->GetTextByKey(key) : _bstr_t(L"");
}

_bstr_t CValidatorTextRelay::GetTextById(int id)
{
    ITextResource* texts = Newest();
    return texts ? texts->GetTextById(id) : _bstr_t(L"");
}
