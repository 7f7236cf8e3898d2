#pragma once
// Accessors of the process-wide service objects.
#include "foundation/DefaultErrorTexts.h"
#include "foundation/Logger.h"

class CLanguageSupport;
class CGIT;

CLanguageSupport* GetLanguageSupport();
CGIT* GetGIT();
