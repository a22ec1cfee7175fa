// The vendor open and close functions of the shared board devices; each gives
// the vendor's failure value when the library or the function is missing.
#pragma once

int BoardDxOpen(const char* name);
int BoardDxClose(int dev);
int BoardGcOpen(long* linedev, const char* name);
int BoardGcClose(long linedev);
int BoardGcStop();
int BoardCnfOpen(const char* name);
int BoardCnfClose(int dev);
