// The board's captures written to files, for a program that loads the board
// by its library name rather than through its C++ interface.
#pragma once

extern "C" {
// Writes one capture to 'path': "transmitted:<channel>" (what a voice channel
// played, "transmitted:dxxxB1C1") or "heard:<line>" (what a line's far end
// heard). 0, or -1 for an unknown capture or a file that cannot be written.
int simboard_write_capture(const char* what, const char* path);
}
