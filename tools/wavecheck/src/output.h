// Where wavecheck writes: standard output, or the file of -L. Error messages
// go to standard error.
#pragma once
#include <cstdio>

FILE* Out();
// Opens the -L file; false (name and system error reported) when it cannot.
bool SetOutputFile(const char* name);
// Writes out what is buffered; false (name and system error reported) when
// the output did not take everything (a full disk).
bool FinishOutput();
