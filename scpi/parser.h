// IEEE 488.2 syntax of one program message unit: the header and its
// program data, typed but not yet given a meaning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scpi/framer.h"

namespace orvane::scpi {

struct Param {
    enum class Type { kNumber, kCharacter, kString, kBlock };
    Type type = Type::kNumber;
    double number = 0.0;    // kNumber (decimal, or #H/#Q/#B non-decimal)
    std::string suffix;     // kNumber: the unit suffix in upper case, "" when none
    std::string text;       // kCharacter: upper case; kString: the content, quotes undone
    std::string_view bytes; // kBlock: the data, owned by the unit
};

struct Header {
    bool common = false;   // "*IDN?"
    bool absolute = false; // a leading ':' resets the current path
    bool query = false;
    std::vector<std::string> mnemonics; // upper case, numeric suffix still attached
};

struct ParsedUnit {
    bool empty = true; // nothing but white space
    Header header;
    std::vector<Param> params;
};

struct SyntaxError {
    int number = 0; // 0: none
    std::string info;
};

// Longest program mnemonic, character data and suffix (IEEE 488.2).
inline constexpr size_t kMaxMnemonic = 12;
// Most mantissa digits a decimal number may have.
inline constexpr size_t kMaxDigits = 255;

SyntaxError ParseUnit(const Unit& unit, ParsedUnit& out);

// IEEE 488.2 white space: every byte up to 0x20 but the newline.
inline bool IsWhite(char c)
{
    return static_cast<unsigned char>(c) <= 0x20 && c != '\n';
}

} // namespace orvane::scpi
