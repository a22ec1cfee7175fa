// Reads a whole prompt file back through the shared reader, for the prompt
// tool tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "velim/ipfformat.h"

struct IpfImage {
  ipf::Header header;
  std::vector<ipf::Slot> slots;
  std::vector<std::string> audio;     // by slot; empty for an empty slot
  std::vector<std::string> comments;  // by slot
  bool ok = false;
};

inline IpfImage ReadIpf(const std::string& path) {
  IpfImage im;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return im;
  long read = 0;
  im.ok = ipf::ReadHeader(f, &im.header) && ipf::ReadSlots(f, im.header.maxPrompts, &im.slots, &read);
  for (const ipf::Slot& s : im.slots) {
    std::string audio(s.Empty() ? 0 : std::size_t(s.size), '\0');
    if (!s.Empty() && (std::fseek(f, s.offset, SEEK_SET) != 0 || std::fread(audio.data(), 1, audio.size(), f) != audio.size()))
      im.ok = false;
    im.audio.push_back(audio);
    std::string comment;
    if (s.commentOffset != 0) ipf::ReadComment(f, s.commentOffset, 4096, &comment);
    im.comments.push_back(comment);
  }
  std::fclose(f);
  return im;
}
