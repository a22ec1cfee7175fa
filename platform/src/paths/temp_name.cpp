/*
 * Makes the names that temporaries get and recognises them again, so both sides keep to one
 * format. TemporaryName joins the prefix, two decimal numbers and the base; IsTemporaryName strips
 * the same prefix and lets TakeNumber consume the two numbers in turn, after which a non-empty
 * base must be left.
 */
#include "temp_name.h"

#include "platform/temp_file.h"

#include <charconv>
#include <climits>
#include <cstdint>

namespace plat {

namespace {

constexpr std::string_view kTempPrefix = ".~qel-";
constexpr char kNumberEnd = '-', kBaseStart = '.';
constexpr std::size_t kLongestName = NAME_MAX;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A number as the maker writes it: digits only, no leading zero, within 32
// bits; 'rest' moves past it and the character that ends it.
bool TakeNumber(std::string_view& rest, char end) {
    std::uint32_t value = 0;
    const char* first = rest.data();
    const char* last = first + rest.size();
    auto [at, ec] = std::from_chars(first, last, value);
    const std::size_t digits = std::size_t(at - first);
    // from_chars may stop at the very end, so 'at' is compared with 'last' before it is read.
    if (ec != std::errc() || digits == 0 || at == last || *at != end) return false;
    if (digits > 1 && *first == '0') return false;
    rest.remove_prefix(digits + 1);
    return true;
}

}  // namespace

std::string TemporaryName(std::string_view base, unsigned long pid, unsigned long sequence) {
    std::string name = std::string(kTempPrefix) + std::to_string(pid) + kNumberEnd + std::to_string(sequence) + kBaseStart;
    std::size_t room = name.size() < kLongestName ? kLongestName - name.size() : 0;
    // With pid 12 and sequence 3 the head takes 11 bytes, so a NAME_MAX of 255 leaves 244. If byte
    // 244 continues a character, room steps back to that character's first byte and drops it
    // whole.
    if (base.size() > room) {
        while (room > 0 && IsContinuationByte(base[room])) --room;
        base = base.substr(0, room);
    }
    return name + std::string(base);
}

bool IsTemporaryName(std::string_view name) {
    if (!name.starts_with(kTempPrefix)) return false;
    name.remove_prefix(kTempPrefix.size());
    return TakeNumber(name, kNumberEnd) && TakeNumber(name, kBaseStart) && !name.empty();
}

}  // namespace plat
