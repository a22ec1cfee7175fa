// Probes of caller memory that never fault: the kernel copies through the
// process's own address space and refuses pages that are not mapped (or not
// writable) instead of raising a signal.
#pragma once
#include <cstddef>

bool MemReadable(const void* p, std::size_t size);
// Writes each page's first byte back unchanged; for buffers no other thread writes.
bool MemWritable(void* p, std::size_t size);
// Length of a string readable up to 'max' characters, terminator not counted;
// false when an unreadable byte comes before the terminator or 'max'.
bool ProbeStringLength(const char* s, std::size_t max, std::size_t* length);
