// The user-information and authentication requests of the GlobalCall
// library (libgc.so): what a line device, its call or a board is sent.
#include "gc/gc_export.h"
#include "gc/gc_line_extras.h"
#include "vendor/gc.h"

using namespace simboard;
using namespace simboard::gclib;

namespace {

constexpr int kTargetLineDevice = 12;
constexpr int kTargetCall = 16;

int SendTo(GcLine& line, const GC_PARM_BLK* block) {
  line.extras.userInfo.push_back(GcBlockBytes(block));
  return 0;
}

}  // namespace

extern "C" {

int gc_SetUserInfo(int target_type, long target_id, GC_PARM_BLKP block, int) {
  if (!block) return Fail(kErrBadParm);
  if (target_type == kTargetLineDevice) return OnLine(target_id, [&](GcLine& l, Access&) { return SendTo(l, block); });
  if (target_type == kTargetCall) return OnCall(target_id, [&](GcLine& l, Access&) { return SendTo(l, block); });
  return Fail(kErrUnsupported);
}

int gc_SetAuthenticationInfo(int target_type, long target_id, GC_PARM_BLKP block) {
  Access a;
  GcRecordAuthentication(target_type, target_id, block);
  return Ok();
}
}
