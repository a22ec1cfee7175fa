/*
 * Hands text length and UTF-8/UTF-16 conversion to the platform; null converts as empty.
 */
#include "engine/text.h"

#include "platform/text.h"

std::size_t u16len(const char16_t* s) { return text_len(s); }

std::u16string u16(const char* s) { return plat::Utf8ToU16(s ? s : ""); }
std::string utf8(const char16_t* s) { return plat::U16ToUtf8(s ? s : u""); }
