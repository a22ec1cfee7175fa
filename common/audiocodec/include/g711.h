// G.711 A-law and mu-law: the reference rules and the lookup tables built
// from them (65,536 entries per encoder, 256 per decoder).
#pragma once
#include <cstdint>

namespace g711 {

uint8_t ALawOf(int16_t x);
uint8_t MuLawOf(int16_t x);
int16_t LinearOfALaw(uint8_t code);
int16_t LinearOfMuLaw(uint8_t code);

struct Tables {
  uint8_t alaw[65536];   // by the sample's 16 bits as unsigned
  uint8_t mulaw[65536];
  int16_t fromAlaw[256];
  int16_t fromMulaw[256];
};

const Tables& GetTables();

}  // namespace g711
