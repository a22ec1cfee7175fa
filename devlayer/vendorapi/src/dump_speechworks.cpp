// Dumps of the objects the SpeechWorks wrappers were given. The dialog-module
// objects are the library's own: only their address is shown, once their
// first bytes can be read.
#include "dump_form.h"
#include "speech/altdm.h"
#include "vendorapi/speechworks.h"

namespace {

void DumpHeaderOnly(LOGWRITEF w, const char* name, const void* p) { StructDump header(w, name, p, 4, 0, true); }

}  // namespace

void dumpALThwData(LOGWRITEF w, const ALThwData* p) {
  StructDump d(w, "ALThwData", p, sizeof *p, 12, true);
  if (!d.ok()) return;
  const auto data = ReadRecord<ALThwData>(p);
  d.Field("size", "%u", data.size);
  d.Field("cc", "0x%p", data.cc);
  d.Field("prompt", "0x%p", data.prompt);
  d.Field("record", "0x%p", data.record);
  d.Field("dev", "%d", data.dev);
  d.Field("ixslot", "%ld", static_cast<long>(data.ixslot));
  d.Field("vxslot", "%ld", static_cast<long>(data.vxslot));
}

void dumpALThwEventInfo(LOGWRITEF w, const ALThwEventInfo* p) {
  StructDump d(w, "ALThwEventInfo", p, sizeof *p, 0, true);
  if (!d.ok()) return;
  const auto info = ReadRecord<ALThwEventInfo>(p);
  // The two names are padded alike, so their equals signs do not line up.
  d.Line("@S      callback      = 0x%p\n", reinterpret_cast<const void*>(info.callback));
  d.Line("@S      puserdata      = 0x%p\n", info.puserdata);
}

void dumpALTdmDialogFactory(LOGWRITEF w, const ALTdmDialogFactory* p) { DumpHeaderOnly(w, "ALTdmDialogFactory", p); }
void dumpALTdmDialogModule(LOGWRITEF w, const ALTdmDialogModule* p) { DumpHeaderOnly(w, "ALTdmDialogModule", p); }
void dumpALTdmDialogSession(LOGWRITEF w, const ALTdmDialogSession* p) { DumpHeaderOnly(w, "ALTdmDialogSession", p); }
void dumpALTdmDialogPrompt(LOGWRITEF w, const ALTdmDialogPrompt* p) { DumpHeaderOnly(w, "ALTdmDialogPrompt", p); }
void dumpALTdmParseCallbackSysData(LOGWRITEF w, const ALTdmParseCallbackSysData* p) {
  DumpHeaderOnly(w, "ALTdmParseCallbackSysData", p);
}
void dumpSWIsrResourceManager(LOGWRITEF w, const SWIsrResourceManager* p) {
  DumpHeaderOnly(w, "SWIsrResourceManager", p);
}
