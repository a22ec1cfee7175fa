// Dumps of the device-management error record and the configuration
// manager's name lists.
#include <cstring>

#include "dump_form.h"
#include "vendor/devmgmt.h"
#include "vendor/ncm.h"
#include "vendorapi/dumps.h"
#include "vendorapi/texts.h"

namespace {
// A name list is not walked past this many nodes.
constexpr int kNameLimit = 4096;
}  // namespace

// Null is tested before the probe so that it gets its own wording. The null, unreadable and
// readable paths all run on to the closing bracket call at the end.
void dumpDevErrInfo(LOGWRITEF w, const DEV_ERRINFO* p) {
  if (!IsLogStructs()) return;
  DumpBracket(0);
  if (!p) {
    WriteLine(w, "@S pErrInfo pointer = NULL\n");
  } else if (!Readable(p, sizeof *p)) {
    WriteLine(w, "@S DEV_ERRINFO = 0x%p : BadPtr\n", static_cast<const void*>(p));
  } else {
    auto r = ReadRecord<DEV_ERRINFO>(p);
    // The terminator goes into the local copy, so %s stops inside the array even when the text
    // fills it, and the caller's record stays unchanged.
    r.ErrMsg[DEV_ERRMSG_SIZE - 1] = '\0';
    WriteLine(w, "@S      ErrValue\t\t= 0x%x\n", r.ErrValue);
    WriteLine(w, "@S      SubErrValue\t= 0x%x\n", r.SubErrValue);
    WriteLine(w, "@S      ErrMsg\t\t= %s\n", r.ErrMsg);
  }
  DumpBracket(1);
}

void dumpNcmString(LOGWRITEF w, const NCM_NAME_NODE* p) {
  WriteLine(w, "@S NcmString=0x%p\n", static_cast<const void*>(p));
  const NCM_NAME_NODE* node = p;
  // The walk ends at a null link, an unreadable node or after 4096 nodes, so a list that links
  // back to itself still ends.
  for (int i = 0; node && i < kNameLimit; ++i) {
    if (!Readable(node, sizeof *node)) {
      WriteLine(w, "@S     node=0x%p : BadPtr\n", static_cast<const void*>(node));
      return;
    }
    auto r = ReadRecord<NCM_NAME_NODE>(node);
    WriteLine(w, "@S     name=\"%s\"\n", SafeStr(r.name));
    WriteLine(w, "@S     next=0x%p\n", static_cast<const void*>(r.next));
    // The link comes from the copy, so the node's memory is not read again after its probe.
    node = r.next;
  }
}
