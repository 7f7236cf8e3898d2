// The public accessors of the process-wide service objects. Each object is a static of its own
// source file, built when the library is loaded; these only hand out its address.
#include "foundation/DefaultErrorTextsImpl.h"
#include "foundation/DefaultLogger.h"

CLogger* GetLogger()
{
    return GetDefaultLogger();
}

CDefaultErrorTexts* GetErrorTexts()
{
    return GetDefaultErrorTexts();
}
