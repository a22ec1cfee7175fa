// Indexed prompt files (IPF): the one description of the layout that the
// device layer's reader and the prompt-file tools share.
//
//   header  24 bytes: max prompts, sampling rate, used prompts, reserved,
//           bytes used, reserved (32-bit signed little-endian each)
//   slots   max prompts x 12 bytes from offset 24: {audio offset, audio size,
//           comment offset}; prompt k (from 1) at 24 + 12 (k - 1)
//   data    audio and NUL-terminated comments, found only through the slots
//
// A slot whose offset or size is 0 holds no prompt. The audio is stored as
// recorded, without a header of its own.
//
//   ipf::Header h; if (!ipf::ReadHeader(f, &h)) ...;
//   ipf::Slot s;   if (!ipf::ReadSlot(f, k, &s)) ...;
//   std::string c; ipf::ReadComment(f, s.commentOffset, 256, &c);
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ipf {

inline constexpr long kHeaderSize = 24;
inline constexpr long kSlotSize = 12;
inline constexpr std::int32_t kDefaultSamplingRate = 6053;

struct Header {
  std::int32_t maxPrompts = 0;
  std::int32_t samplingRate = 0;
  std::int32_t usedPrompts = 0;
  std::int32_t reserved1 = 0;
  std::int32_t bytesUsed = 0;
  std::int32_t reserved2 = 0;
};

struct Slot {
  std::int32_t offset = 0;
  std::int32_t size = 0;
  std::int32_t commentOffset = 0;
  bool Empty() const { return offset == 0 || size == 0; }
};

// File offset of prompt k's slot (k from 1).
constexpr long SlotPosition(long k) { return kHeaderSize + kSlotSize * (k - 1); }
// Bytes of header and directory of a file with that many slots.
constexpr long DirectoryBytes(long maxPrompts) { return kHeaderSize + kSlotSize * maxPrompts; }

Header DecodeHeader(const std::uint8_t* bytes);
void EncodeHeader(const Header& header, std::uint8_t* bytes);
Slot DecodeSlot(const std::uint8_t* bytes);
void EncodeSlot(const Slot& slot, std::uint8_t* bytes);

// Stream access; false on a seek failure or a short read.
bool ReadHeader(std::FILE* file, Header* header);
bool ReadSlot(std::FILE* file, long k, Slot* slot);
// Reads up to count slots from offset 24; *read says how many were whole.
bool ReadSlots(std::FILE* file, long count, std::vector<Slot>* slots, long* read);
// The comment at offset up to its NUL (or the end of the file), at most
// maxChars characters; false when nothing can be read there.
bool ReadComment(std::FILE* file, long offset, std::size_t maxChars, std::string* comment);

}  // namespace ipf
