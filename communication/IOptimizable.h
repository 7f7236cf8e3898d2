#pragma once
// Keeps the frame's channel interface at hand between the two calls.
class IOptimizable {
public:
    virtual void BeginOptimization() = 0;
    virtual void EndOptimization() = 0;

protected:
    ~IOptimizable() = default;
};
