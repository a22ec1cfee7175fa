// The pages with one control per key: System, Priorities, KLC, Tracing,
// Logging, Database, Built-In Functions and Miscellaneous, in the main
// window's order.
#pragma once
#include <span>

#include "page_controls.h"

namespace cfgtool {

std::span<const PageDef> FixedPages();

}  // namespace cfgtool
