#pragma once
// A piece of work that must not run inside the call that asks for it. Whoever runs it owns it and
// deletes it through this interface.
class IDecoupledFunctionObject {
public:
    virtual ~IDecoupledFunctionObject() = default;
    // May throw; the runner catches and logs.
    virtual void Execute() = 0;
};
