#pragma once
// Raw table of the HTML5 named character references (generated data).
#include <cstddef>

namespace DozevazaDed {

struct NamedCharacterReference {
    const char* Name;   // without "&" and ";"
    char32_t First;     // first code point of the replacement
    char32_t Second;    // second code point, 0 when there is only one
};

// Sorted by the code units of the name followed by ";".
extern const NamedCharacterReference kNamedCharacterReferences[];
extern const std::size_t kNamedCharacterReferenceCount;

} // namespace DozevazaDed
