// Audio formats of plays and records: how the bytes are coded and how fast
// they flow. A function is paced by its format's byte rate.
#pragma once
#include <cstdint>
#include <string>

#include "vendor/voice.h"

namespace simboard {

enum class Coding { Adpcm, Mulaw, Alaw, Linear8, Linear16, ImaAdpcm, G726, G721, Gsm, TrueSpeech };

struct AudioFormat {
  Coding coding = Coding::Adpcm;
  int rate = 6000;  // samples per second
  int bits = 4;     // per sample; 0 for the frame-based codings
  bool operator==(const AudioFormat& o) const { return coding == o.coding && rate == o.rate && bits == o.bits; }
  bool operator!=(const AudioFormat& o) const { return !(*this == o); }
  // Bytes per second of audio.
  int ByteRate() const;
  // "mulaw/8000", "adpcm/6000", ...
  std::string Name() const;
};

// The bus's own coding: 8 kHz mu-law, used for tones and dialled digits.
AudioFormat BusFormat();
// The format dx_play and dx_rec use for a mode word (MD_PCM, PM_ALAW, PM_SR8).
AudioFormat FormatOfMode(unsigned mode);
// The format an XPB names; false (EDX_XPBPARM) for a coding, rate or width
// the board does not take. A Wave XPB is completed from the file header.
bool FormatOfXpb(const DX_XPB& xpb, AudioFormat* out);
// "mulaw/8000"-style names back to a format (the scenario's record sources).
bool ParseFormat(const std::string& name, AudioFormat* out);

}  // namespace simboard
