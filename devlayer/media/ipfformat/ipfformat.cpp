/*
 * Turns the header and slots of an indexed prompt file into structs and back, byte by byte, so
 * neither host byte order nor struct padding matters. Each reader first seeks to an absolute
 * offset, so the calls work in any order on one FILE, but they move its position. Offsets and
 * sizes come back as stored, negative ones included.
 */
#include "velim/ipfformat.h"

namespace ipf {
namespace {

std::int32_t Get32(const std::uint8_t* p) {
  // Widened before shifting, as a top byte of 0x80 or more would overflow a signed int. Bytes A5
  // 17 00 00 give 0x17A5, or 6053.
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                   std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

void Put32(std::uint8_t* p, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Header DecodeHeader(const std::uint8_t* b) {
  return Header{Get32(b), Get32(b + 4), Get32(b + 8), Get32(b + 12), Get32(b + 16), Get32(b + 20)};
}

void EncodeHeader(const Header& h, std::uint8_t* b) {
  Put32(b, h.maxPrompts);
  Put32(b + 4, h.samplingRate);
  Put32(b + 8, h.usedPrompts);
  Put32(b + 12, h.reserved1);
  Put32(b + 16, h.bytesUsed);
  Put32(b + 20, h.reserved2);
}

Slot DecodeSlot(const std::uint8_t* b) { return Slot{Get32(b), Get32(b + 4), Get32(b + 8)}; }

void EncodeSlot(const Slot& s, std::uint8_t* b) {
  Put32(b, s.offset);
  Put32(b + 4, s.size);
  Put32(b + 8, s.commentOffset);
}

bool ReadHeader(std::FILE* file, Header* header) {
  std::uint8_t raw[kHeaderSize];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(raw, 1, sizeof raw, file) != sizeof raw)
    return false;
  *header = DecodeHeader(raw);
  return true;
}

bool ReadSlot(std::FILE* file, long k, Slot* slot) {
  std::uint8_t raw[kSlotSize];
  // Slot 0 would land at offset 12, inside the header. There is no upper check against maxPrompts.
  if (k < 1 || std::fseek(file, SlotPosition(k), SEEK_SET) != 0 ||
      std::fread(raw, 1, sizeof raw, file) != sizeof raw)
    return false;
  *slot = DecodeSlot(raw);
  return true;
}

bool ReadSlots(std::FILE* file, long count, std::vector<Slot>* slots, long* read) {
  slots->clear();
  *read = 0;
  if (count < 0 || std::fseek(file, kHeaderSize, SEEK_SET) != 0) return false;
  std::uint8_t raw[kSlotSize];
  for (long k = 0; k < count; ++k) {
    // A short file returns false yet keeps the whole slots: asked for 5 with 3 present, *read is
    // 3.
    if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) return false;
    slots->push_back(DecodeSlot(raw));
    ++*read;
  }
  return true;
}

bool ReadComment(std::FILE* file, long offset, std::size_t maxChars, std::string* comment) {
  comment->clear();
  if (offset < 0 || std::fseek(file, offset, SEEK_SET) != 0) return false;
  for (std::size_t n = 0; n < maxChars; ++n) {
    int c = std::fgetc(file);
    // End of file fails only before the first character; a leading NUL is a valid empty comment.
    if (c == EOF) return n > 0;
    if (c == 0) break;
    comment->push_back(static_cast<char>(c));
  }
  return true;
}

}  // namespace ipf
