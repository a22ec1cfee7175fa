// Playing on the task's media device: files, digits, and the element's
// play list (collected in play-list mode, played by MediaPlayList).
#include "engine/builtins.h"
#include "engine/task.h"
#include "platform/path.h"
#include "platform/text.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "velim/fileformatstrategy.h"
#include "velim/mediadev.h"
#include "velim/stream.h"
#include "velim/streammgr.h"
#include "bi_media.h"

namespace {

// Plays files and digits on the media element's device, and holds the steps the other play
// builtins end with. bi_play_file opens a stream and sets its start and length, queue_or_play
// appends it to the element's list, and outside list mode play_list plays that list, waits on the
// device and closes it. The list is the shared state: in list mode it grows from call to call
// until something plays or clears it.
bool task_runs_on() { return !g_cur_task || g_cur_task->state == TaskState::Exec; }

// MediaPlayFile (name, termination digits, start, length, format).
void bi_play_file() {
  CPymDev* elem = rm_take(RESTYPE_Media);
  if (!elem) return;
  const std::string name = arg_path(0, false);
  CFFSStd strategy;
  // The format argument is read only when a fifth argument was passed; otherwise the strategy
  // keeps its defaults.
  if (g_call.argc > 4 && !strategy.SetOverridesFromStr(bi_arg_ansi(4).c_str()))
    return bi_ret_bool(false);
  CStream* stream = nullptr;
  if (!CStreamMgr::OpenFile(&stream, name.c_str(), strategy, false)) return bi_ret_bool(false);
  const int length = rm_arg_int(3, 0);
  // A missing or zero length sets no limit: start 15, length 0 skips 15 tenths and leaves the
  // length alone.
  if (!stream->SetStartPos(rm_arg_int(2, 0), UNITS_Tenths) ||
      (length != 0 && !stream->SetLength(length, UNITS_Tenths))) {
    // Until queue_or_play takes the stream over, this function owns it and must close it on
    // failure.
    CStreamMgr::Close(stream);
    return bi_ret_bool(false);
  }
  queue_or_play(*elem, stream, rm_term_digits(1));
}

void bi_play_digits() {
  rm_command(RESTYPE_Media, [](CPymDev& e, CDev&) {
    return rm_step(media_of(e).PlayDigits(bi_arg_ansi(0).c_str()));
  });
}

}  // namespace

CMediaDev& media_of(CPymDev& elem) { return *static_cast<CMediaDev*>(elem.Dev()); }

void play_list(CPymDev& elem, const char* termDigits) {
  if (!check_dev_idle(RESTYPE_Media)) {
    elem.CloseStreams();
    return bi_ret_bool(false);
  }
  CStream* list = nullptr;
  const bool ok = elem.GetStreams(&list) && media_of(elem).Play(*list, termDigits) &&
                  wait_dev(RESTYPE_Media, -1, true, false);
  elem.CloseStreams();
  if (!ok) return bi_ret_bool(false);
  // A task that wait_dev took out of Exec gets no value here; one that still runs, or a call
  // without a task, returns true at once.
  if (task_runs_on()) rm_ret_bool(elem, true);
}

void queue_or_play(CPymDev& elem, CStream* stream, const char* termDigits) {
  // The idle check comes first, so a busy device leaves the list as it was.
  const bool added = check_dev_idle(RESTYPE_Media) && elem.AddStream(*stream);
  CStreamMgr::Close(stream);
  if (!added) return bi_ret_bool(false);
  if (elem.IsListMode()) return rm_ret_bool(elem, true);
  play_list(elem, termDigits);
}

std::string arg_path(int k, bool create) {
  const char16_t* arg = bi_arg(k);
  const std::string name = plat::NormalizeSeparators(plat::U16ToUtf8(arg));
  const std::string resolved = create ? plat::ResolveForCreate(name) : plat::ResolvePath(name);
  // When nothing was resolved, the normalized name itself goes to the caller.
  return resolved.empty() ? name : resolved;
}

void RegisterMediaBuiltins() {
  bi_register({
      {Builtin::MediaPlayFile, bi_play_file}, {Builtin::MediaPlayDigits, bi_play_digits},
  });
  register_media_lists();
  register_media_phrases();
  register_media_record();
  register_media_tones();
}
