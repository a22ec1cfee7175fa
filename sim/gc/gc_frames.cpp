// The layer-2 frames of the GlobalCall library (libgc.so): the frame the
// network sent last, and the frames a line device sends.
#include <algorithm>
#include <cstring>

#include "gc/gc_export.h"
#include "vendor/gc.h"

using namespace simboard;
using namespace simboard::gclib;

extern "C" {

int gc_GetFrame(long linedev, GC_L2_BLK* frame) {
  if (!frame) return Fail(kErrBadParm);
  return OnLine(linedev, [&](GcLine& l, Access&) {
    const std::string& in = l.extras.frameIn;
    *frame = GC_L2_BLK{};
    frame->length = static_cast<uint16_t>(std::min(in.size(), sizeof frame->data));
    std::memcpy(frame->data, in.data(), frame->length);
    return 0;
  });
}

int gc_SndFrame(long linedev, GC_L2_BLK* frame) {
  if (!frame || frame->length == 0 || frame->length > sizeof frame->data) return Fail(kErrBadParm);
  return OnLine(linedev, [&](GcLine& l, Access&) {
    l.extras.framesOut.emplace_back(reinterpret_cast<const char*>(frame->data), frame->length);
    return 0;
  });
}
}
