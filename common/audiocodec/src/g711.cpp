// G.711 reference rules: A-law on 13-bit and mu-law on 14-bit values. A
// 16-bit sample is first rounded to the codec's width (saturating at the
// top), which is what sox does too.
#include "g711.h"
#include <algorithm>

namespace g711 {

uint8_t ALawOf(int16_t x) {
  int p = std::min((x + 4) >> 3, 4095);
  int mask = 0xD5;
  if (p < 0) {
    mask = 0x55;
    p = -p - 1;
  }
  int s = 0;
  while (s < 8 && p > (1 << (s + 5)) - 1) ++s;
  if (s == 8) return static_cast<uint8_t>(0x7F ^ mask);
  const int mantissa = (s < 2 ? p >> 1 : p >> s) & 15;
  return static_cast<uint8_t>(((s << 4) | mantissa) ^ mask);
}

uint8_t MuLawOf(int16_t x) {
  int p = std::min((x + 2) >> 2, 8191);
  int mask = 0xFF;
  if (p < 0) {
    p = -p;
    mask = 0x7F;
  }
  p = (p > 8159 ? 8159 : p) + 33;
  int s = 0;
  while (s < 8 && p > (1 << (s + 6)) - 1) ++s;
  if (s == 8) return static_cast<uint8_t>(0x7F ^ mask);
  return static_cast<uint8_t>(((s << 4) | ((p >> (s + 1)) & 15)) ^ mask);
}

int16_t LinearOfALaw(uint8_t code) {
  const int a = code ^ 0x55;
  const int m = a & 15, s = (a >> 4) & 7;
  const int t = s == 0 ? 16 * m + 8 : (16 * m + 264) << (s - 1);
  return static_cast<int16_t>(a & 0x80 ? t : -t);
}

int16_t LinearOfMuLaw(uint8_t code) {
  const int u = ~code & 0xFF;
  const int t = (8 * (u & 15) + 132) << ((u >> 4) & 7);
  return static_cast<int16_t>(u & 0x80 ? 132 - t : t - 132);
}

namespace {

const Tables* Build() {
  auto* t = new Tables;
  for (int i = 0; i < 65536; ++i) {
    const auto x = static_cast<int16_t>(static_cast<uint16_t>(i));
    t->alaw[i] = ALawOf(x);
    t->mulaw[i] = MuLawOf(x);
  }
  for (int c = 0; c < 256; ++c) {
    t->fromAlaw[c] = LinearOfALaw(static_cast<uint8_t>(c));
    t->fromMulaw[c] = LinearOfMuLaw(static_cast<uint8_t>(c));
  }
  return t;
}

}  // namespace

const Tables& GetTables() {
  static const Tables* const tables = Build();  // lives as long as the process
  return *tables;
}

}  // namespace g711
