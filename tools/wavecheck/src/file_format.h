// -F: the RIFF chunks of a file walked from its start; the "fmt " chunk of a
// wave file is shown.
#pragma once

// False when the file cannot be read (message given).
bool ShowWaveFileFormat(const char* fileName);
