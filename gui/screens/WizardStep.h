#pragma once
// One step of the setup wizard: the operation it starts and what the page shows for it.
#include <comutil.h>

struct WizardStep {
    long operation;        // written as an item (its number) to start the step
    _bstr_t runningText;   // while the step runs
    _bstr_t nextPrompt;    // when the step is skipped
};
