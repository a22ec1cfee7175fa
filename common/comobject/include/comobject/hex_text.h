// Binary parameter values as hexadecimal text: two characters a byte, high
// half first; upper-case on output, either case on input.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

std::string HexFromBytes(const unsigned char* bytes, std::size_t count);
// False, with 'bytes' left empty, for an odd length or a character that is
// no hexadecimal digit.
bool BytesFromHex(const std::string& text, std::vector<unsigned char>* bytes);
