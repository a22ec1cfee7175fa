// Helpers of the board drivers around the bus and the termination tables.
#pragma once

// Digits to the 16-bit mask of the termination tables ("12#" -> 0x1006).
// Tone characters outside the digit set are skipped; a blank, a control
// character or a byte above 127 fails (the bits set so far stay).
bool TermDigitsToMask(const char* digits, unsigned short* mask);
