#pragma once
// What a fuzz run over one target found.
#include <string>
#include <vector>

namespace frame {

struct FuzzReport {
    std::wstring target;
    unsigned inputs = 0;
    unsigned accepted = 0;
    std::vector<std::wstring> findings; // "what: kept file"
};

} // namespace frame
