// The resource summary written after every configurator run: build text,
// scan date, the devices found per technology and the root's counts.
#pragma once

namespace profedit {

void WriteSummary();

}  // namespace profedit
