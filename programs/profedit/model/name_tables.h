// The device layer's names as Edit Multiple IDs offers them, without their
// prefixes: technologies and resource categories in table order, and every
// profile key name.
#pragma once
#include <span>

namespace profedit {

std::span<const char* const> TechTypeNames();
std::span<const char* const> ResTypeNames();
std::span<const char* const> RegIdNames();

}  // namespace profedit
