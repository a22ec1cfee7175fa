// The hidden windows of a module's objects: one per object, made on the
// creating thread under the object's class and title, mapped to its object
// for the window procedure. Message 1026 carries a pointer and is never
// taken from another process.
#pragma once
#include "platform/window.h"

class CObjectFramework;

// 0 when the window cannot be made, or (with *mapFailed set) when its map
// entry cannot; the caller reports.
HWND CreateObjectWindow(CObjectFramework& object, const char* windowClass, const char* title, bool* mapFailed);
// Removes the map entry, frees the event records still queued for the
// window (they are never fired) and destroys it.
void DestroyObjectWindow(HWND window);
