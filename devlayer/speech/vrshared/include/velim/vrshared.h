// What the recognisers on a Dialogic voice channel share: the prompt formats
// the channel plays as they are, and the scan that gives every voice channel
// with barge-in a recogniser bound to it.
#pragma once
#include "velim/enums.h"

class CDataFormat;
class CTechProfile;

// 8 kHz mono ADPCM of 4 bits, or mu-law or A-law of 8 bits.
bool IsBoardPromptFormat(const CDataFormat& format);

// Device i of 'tech' for the i-th voice channel that supports barge-in: the
// channel as proxy server, the name and description formatted with i, and
// the board's hot-swap group where hot swap is supported. *count devices.
bool WriteBargeInRecognisers(CTechProfile& profile, TECHTYPE tech, const char* nameFormat,
                             const char* descriptionFormat, int* count);
