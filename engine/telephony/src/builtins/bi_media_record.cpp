// Recording into files, collecting keypad digits and the media queries.
#include <vector>

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "velim/fileformatstrategy.h"
#include "velim/mediadev.h"
#include "velim/stream.h"
#include "velim/streammgr.h"
#include "bi_media.h"

namespace {

// MediaRecordFile (name, maximum seconds, maximum silence, termination
// digits, append, format).
void bi_record_file() {
  CPymDev* elem = rm_take(RESTYPE_Media);
  if (!elem) return;
  // Checked before the file is opened, so a busy device ends the builtin without touching the
  // disk.
  if (!check_dev_idle(RESTYPE_Media)) return bi_ret_bool(false);
  const std::string name = arg_path(0, true);
  CFFSStd strategy;
  if (g_call.argc > 5 && !strategy.SetOverridesFromStr(bi_arg_ansi(5).c_str()))
    return bi_ret_bool(false);
  CStream* stream = nullptr;
  if (!CStreamMgr::OpenFile(&stream, name.c_str(), strategy, true)) return bi_ret_bool(false);
  // The append mode is set before recording starts, and a failure at one step skips the rest of
  // the chain. Without arguments the maximum time is passed as 0 and the silence as 3.
  const bool ok = stream->SetAppend(rm_arg_int(4, 0) != 0) &&
                  media_of(*elem).Record(*stream, rm_arg_int(1, 0), rm_arg_int(2, 3),
                                         rm_term_digits(3)) &&
                  wait_dev(RESTYPE_Media, -1, true, false);
  // The stream is this function's own and is closed on success and failure alike.
  CStreamMgr::Close(stream);
  if (!ok) return bi_ret_bool(false);
  // If wait_dev suspended the task, no value is returned here; only a task still in Exec, or a
  // call without a task, gets true now.
  if (!g_cur_task || g_cur_task->state == TaskState::Exec) rm_ret_bool(*elem, true);
}

// MediaWaitDigits (count, total seconds, seconds between digits, termination
// digits); the count is checked before any device is touched.
void bi_wait_digits() {
  const int max = max_string_length();
  const int count = rm_arg_int(0, 0);
  // The cast lets one comparison refuse negative counts too: with a maximum of 255, a count of -1
  // becomes 4294967295 and fails just as 256 does, while 255 passes.
  if (static_cast<unsigned>(count) > static_cast<unsigned>(max)) {
    log_errorf("The maximum number of digits you can wait for is %d. You requested %d digits. "
               "Please try increasing the maximum string size for this task, or using a smaller "
               "value.", max, count);
    return bi_ret_bool(false);
  }
  rm_command(RESTYPE_Media, [](CPymDev& e, CDev&) {
    // The lambda captures nothing, so it reads the count again from the arguments instead of using
    // the checked local.
    const int digits = rm_arg_int(0, 0);
    // With fewer than four arguments no digit ends the wait early; the set is empty and
    // rm_term_digits is not asked.
    const char* term = g_call.argc > 3 ? rm_term_digits(3) : "";
    // The default total time grows with the count, three seconds a digit: 4 digits give 12
    // seconds, with 3 seconds allowed between digits.
    return rm_step(media_of(e).GetDigits(digits, rm_arg_int(1, 3 * digits), rm_arg_int(2, 3), term));
  });
}

void bi_get_digit_buffer() {
  rm_query_str(RESTYPE_Media, [](CPymDev& e, CDev&, std::string* v) {
    const int max = max_string_length();
    // One zero byte more than the device is told about, so text of the full maximum length still
    // ends in a terminator.
    std::vector<char> buffer(static_cast<std::size_t>(max) + 1, '\0');
    int needed = 0;
    if (!media_of(e).GetDigitBuffer(buffer.data(), max, &needed)) return false;
    // Too many digits are logged but do not fail the query; the script gets what the device put
    // into the buffer.
    if (needed > max)
      log_errorf("Digit buffer is too big. Max size = %d. Chars needed = %d", max, needed);
    *v = buffer.data();
    return true;
  });
}

void bi_get_digit_count() {
  rm_query_int(RESTYPE_Media,
               [](CPymDev& e, CDev&, int* v) { return media_of(e).GetDigitCount(v); });
}

void bi_clear_digit_buffer() {
  rm_query_bool(RESTYPE_Media,
                [](CPymDev& e, CDev&, bool* v) { return *v = media_of(e).ClearDigitBuffer(); });
}

void bi_play_record_duration() {
  rm_query_int(RESTYPE_Media, [](CPymDev& e, CDev&, int* v) {
    // The device call writes a long, so the value goes through a local before it is narrowed to
    // the int result.
    long tenths = 0;
    if (!media_of(e).GetPlayRecordDuration(&tenths)) return false;
    *v = static_cast<int>(tenths);
    return true;
  }, true);
}

}  // namespace

void register_media_record() {
  bi_register({
      {Builtin::MediaRecordFile, bi_record_file},
      {Builtin::MediaWaitDigits, bi_wait_digits},
      {Builtin::MediaGetDigitBuffer, bi_get_digit_buffer},
      {Builtin::MediaGetDigitCount, bi_get_digit_count},
      {Builtin::MediaClearDigitBuffer, bi_clear_digit_buffer},
      {Builtin::MediaGetPlayRecordDuration, bi_play_record_duration},
  });
}
