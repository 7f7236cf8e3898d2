#pragma once

namespace Threading {

// A test over one queued item, for taking selected items out of a worker queue.
template <class Item>
class CPredicateBase {
public:
    virtual ~CPredicateBase() = default;
    virtual bool Test(Item* item) const
    {
        (void)item;
        return false;
    }
};

} // namespace Threading
