// The layer-2 frames of the GlobalCall library (libgc.so): the frame the
// network sent last, and the frames a line device sends.
#include <algorithm>
#include <cstring>

#include "board/access.h"
#include "gc/gc_line.h"
#include "vendor/gc.h"

using namespace simboard;

extern "C" {

int gc_GetFrame(long linedev, GC_L2_BLK* frame) {
  Access a;
  GcLine* line = GcLineByHandle(linedev);
  if (!line || !frame) return -1;
  const std::string& in = line->extras.frameIn;
  *frame = GC_L2_BLK{};
  frame->length = static_cast<uint16_t>(std::min(in.size(), sizeof frame->data));
  std::memcpy(frame->data, in.data(), frame->length);
  return 0;
}

int gc_SndFrame(long linedev, GC_L2_BLK* frame) {
  Access a;
  GcLine* line = GcLineByHandle(linedev);
  if (!line || !frame || frame->length == 0 || frame->length > sizeof frame->data) return -1;
  line->extras.framesOut.emplace_back(reinterpret_cast<const char*>(frame->data), frame->length);
  return 0;
}
}
