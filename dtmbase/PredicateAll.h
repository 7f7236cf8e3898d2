#pragma once
// Selects every queued item: for emptying a worker queue whose requests are no one's any more.
#include "foundation/PredicateBase.h"

namespace Threading {

template <class Item>
class CPredicateAll : public CPredicateBase<Item> {
public:
    bool Test(Item*) const override { return true; }
};

} // namespace Threading
