// The user-information and authentication requests of the GlobalCall
// library (libgc.so): what a line device, its call or a board is sent.
#include "board/access.h"
#include "gc/gc_line.h"
#include "gc/gc_line_extras.h"
#include "vendor/gc.h"

using namespace simboard;

namespace {

constexpr int kTargetLineDevice = 12;
constexpr int kTargetCall = 16;

}  // namespace

extern "C" {

int gc_SetUserInfo(int target_type, long target_id, GC_PARM_BLKP block, int) {
  Access a;
  GcLine* line = target_type == kTargetLineDevice ? GcLineByHandle(target_id)
                 : target_type == kTargetCall     ? GcLineByCrn(target_id)
                                                  : nullptr;
  if (!line || !block) return -1;
  line->extras.userInfo.push_back(GcBlockBytes(block));
  return 0;
}

int gc_SetAuthenticationInfo(int target_type, long target_id, GC_PARM_BLKP block) {
  Access a;
  GcRecordAuthentication(target_type, target_id, block);
  return 0;
}
}
