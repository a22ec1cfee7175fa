// Play-list mode: while it is on, play builtins only collect their audio
// in the element's list; MediaPlayList plays what was collected.
#include "engine/builtins.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "velim/stream.h"
#include "bi_media.h"

namespace {

// MediaPlayList (termination digits, start, length): the collected list,
// whatever the mode.
void bi_play_list() {
  CPymDev* elem = rm_take(RESTYPE_Media);
  if (!elem) return;
  if (!check_dev_idle(RESTYPE_Media)) return bi_ret_bool(false);
  CStream* list = nullptr;
  if (!elem->GetStreams(&list)) return bi_ret_bool(false);
  const int length = rm_arg_int(2, 0);
  if (!list->SetStartPos(rm_arg_int(1, 0), UNITS_Tenths) ||
      (length != 0 && !list->SetLength(length, UNITS_Tenths)))
    return bi_ret_bool(false);
  play_list(*elem, rm_term_digits(0));
}

void bi_list_mode_on() {
  rm_query_bool(RESTYPE_Media, [](CPymDev& e, CDev&, bool* v) {
    e.SetListMode(true);
    return *v = true;
  }, true);
}

void bi_list_mode_off() {
  rm_query_bool(RESTYPE_Media, [](CPymDev& e, CDev&, bool* v) {
    *v = e.IsListMode();
    if (*v) e.SetListMode(false);
    return true;
  }, true);
}

void bi_list_clear() {
  rm_query_bool(RESTYPE_Media, [](CPymDev& e, CDev&, bool* v) {
    e.CloseStreams();
    return *v = true;
  }, true);
}

}  // namespace

void register_media_lists() {
  bi_register({
      {Builtin::MediaPlayList, bi_play_list},
      {Builtin::MediaPlayListModeOn, bi_list_mode_on},
      {Builtin::MediaPlayListModeOff, bi_list_mode_off},
      {Builtin::MediaPlayListClear, bi_list_clear},
  });
}
