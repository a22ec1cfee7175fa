// Sending and receiving a fax, and the fax device's identifiers, header,
// page count and polling state.
#include <vector>

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "velim/faxdev.h"
#include "velim/fileformatstrategy.h"
#include "velim/stream.h"
#include "velim/streammgr.h"
#include "bi_fax.h"
#include "bi_media.h"

namespace {

CFaxDev& fax_of(CDev& dev) { return static_cast<CFaxDev&>(dev); }

// FaxSend (polling, high text resolution): the documents go whether the
// send starts or not; the next send needs new ones.
void bi_send() {
  rm_command(RESTYPE_Fax, [](CPymDev& elem, CDev& dev) {
    CStream* docs = nullptr;
    const bool ok = elem.GetStreams(&docs) && fax_of(dev).SetHiTextResolution(rm_arg_int(1, 0) != 0) &&
                    fax_of(dev).Send(*docs, rm_arg_int(0, 0) != 0);
    elem.CloseStreams();
    return rm_step(ok);
  });
}

// Receive mode of argument 2: 1 alternate, 2 polling, else normal.
CFaxDev::FAXRECEIVEMODE receive_mode() {
  switch (rm_arg_int(1, 0)) {
    case 1: return CFaxDev::FAXRECEIVEMODE_Alternate;
    case 2: return CFaxDev::FAXRECEIVEMODE_Poll;
    default: return CFaxDev::FAXRECEIVEMODE_Normal;
  }
}

// FaxReceive (file, mode): the file's extension decides its type.
void bi_receive() {
  rm_command(RESTYPE_Fax, [](CPymDev&, CDev& dev) {
    const std::string name = arg_path(0, true);
    CFFSExt strategy;
    CStream* file = nullptr;
    const bool ok = CStreamMgr::OpenFile(&file, name.c_str(), strategy, true) &&
                    fax_of(dev).Receive(*file, receive_mode());
    CStreamMgr::Close(file);
    return rm_step(ok);
  });
}

// A truth value with "-1" (kept as the integer -1) when the query fails.
void tri_state(bool (*query)(CFaxDev&, bool*)) {
  CPymDev* elem = rm_take(RESTYPE_Fax, RmKind::Int);
  if (!elem) return;
  bool value = false;
  if (!query(fax_of(*elem->Dev()), &value)) return rm_ret_int(*elem, -1);
  rm_ret_bool(*elem, value);
}

void bi_polling_supported() {
  tri_state([](CFaxDev& fax, bool* v) { return fax.IsPollingSupported(v); });
}

void bi_polling_requested() {
  tri_state([](CFaxDev& fax, bool* v) { return *v = fax.GetState() == DEVSTATE_Polled, true; });
}

void bi_set_local_id() {
  rm_query_bool(RESTYPE_Fax, [](CPymDev&, CDev& dev, bool* v) {
    return *v = fax_of(dev).SetLocalId(bi_arg_ansi(0).c_str());
  });
}

void bi_set_header() {
  rm_query_bool(RESTYPE_Fax, [](CPymDev&, CDev& dev, bool* v) {
    return *v = fax_of(dev).SetHeaderText(bi_arg_ansi(0).c_str());
  });
}

void bi_page_count() {
  rm_query_int(RESTYPE_Fax, [](CPymDev&, CDev& dev, int* v) { return fax_of(dev).GetPageCount(v); });
}

void bi_remote_id() {
  rm_query_str(RESTYPE_Fax, [](CPymDev&, CDev& dev, std::string* v) {
    const int max = max_string_length();
    std::vector<char> buffer(static_cast<std::size_t>(max) + 1, '\0');
    int needed = 0;
    if (!fax_of(dev).GetRemoteId(buffer.data(), max + 1, &needed)) return false;
    if (needed > max + 1)
      log_errorf("Remote ID is too big. Max size = %d. Chars needed = %d", max, needed - 1);
    *v = buffer.data();
    return true;
  });
}

}  // namespace

void RegisterFaxBuiltins() {
  bi_register({
      {Builtin::FaxSend, bi_send},
      {Builtin::FaxReceive, bi_receive},
      {Builtin::FaxIsPollingSupported, bi_polling_supported},
      {Builtin::FaxIsPollingRequested, bi_polling_requested},
      {Builtin::FaxSetLocalID, bi_set_local_id},
      {Builtin::FaxGetRemoteID, bi_remote_id},
      {Builtin::FaxSetHeaderText, bi_set_header},
      {Builtin::FaxGetPageCount, bi_page_count},
  });
  register_fax_documents();
}
