// Where wavecheck writes: standard output, or the file of -L. Error messages
// go to standard error.
#pragma once
#include <cstdio>

FILE* Out();
// Opens the -L file; false (name and system error reported) when it cannot.
bool SetOutputFile(const char* name);
