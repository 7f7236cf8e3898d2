#pragma once
// Mutates the inputs a frame, a device or a stored project hands the DTM: seeded, so that a run
// is repeated exactly from its seed and an input from its index.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace frame {

class CFuzzMutator {
public:
    explicit CFuzzMutator(uint32_t seed) : m_random(seed) {}

    // One to four changes of a document: spans cut, repeated or swapped, characters replaced,
    // attribute values and fragments from the dictionary of what breaks XML readers put in.
    std::wstring MutateText(const std::wstring& seed, const std::vector<std::wstring>& others);
    // The same for bytes: bits flipped, boundary values written over bytes and 32-bit counts,
    // spans cut, repeated or filled with random bytes, the end cut off.
    std::vector<uint8_t> MutateBytes(const std::vector<uint8_t>& seed);

    uint32_t Next(uint32_t bound) { return bound ? static_cast<uint32_t>(m_random() % bound) : 0; }

private:
    void ChangeText(std::wstring& text, const std::vector<std::wstring>& others);
    void ChangeBytes(std::vector<uint8_t>& bytes);

    std::mt19937 m_random;
};

} // namespace frame
