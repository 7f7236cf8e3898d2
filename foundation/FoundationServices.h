#pragma once
// Accessors of the process-wide service objects.
#include "foundation/DefaultErrorTexts.h"
#include "foundation/Logger.h"

class CLanguageSupportImpl;
class CGIT;

CLanguageSupportImpl* GetLanguageSupport();
CGIT* GetGIT();
