// Names and one-line descriptions of the boards' unsolicited messages, by
// type and sub-type, for the log; "UNKNOWN MESSAGE" for any other pair.
#pragma once
#include <cstddef>
#include <cstdint>

const char* BoardMessageName(int type, std::int8_t sub);
const char* BoardMessageDescription(int type, std::int8_t sub);
std::size_t BoardMessageCount();
