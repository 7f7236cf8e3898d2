#pragma once
// The frame-capability table of FDT 1.2.1: which frame operation the DTM may call in which of
// its twelve states.
#include "dtmbase/FrameCondition.h"

struct FrameCapability {
    const wchar_t* name;
    const char* allowedIn; // one character per DTM state, in state order: 'x' allowed, '.' refused
};

extern const FrameCapability FrameCapabilities[FrameCondition::Count];
