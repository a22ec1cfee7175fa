// Tones on the task's media device: a tone named in the profile or one
// given by frequencies, levels and times (tenths of a second), and the
// notification of detected tones.
#include "engine/builtins.h"
#include "telephony/pymdev.h"
#include "velim/mediadev.h"
#include "velim/tonemgr.h"
#include "bi_media.h"

namespace {

// The tone is made for the one play and given back once the play started.
// 'open' makes it (false: no such tone).
using ToneOpen = bool (*)(CTone** tone);

RmStep play_tone(CPymDev& elem, ToneOpen open, int termArg) {
  CTone* tone = nullptr;
  if (!open(&tone)) return RmStep::Fail;
  const bool ok = media_of(elem).PlayTone(*tone, rm_term_digits(termArg));
  CToneMgr::Close(*tone);
  return rm_step(ok);
}

int a(int k) { return rm_arg_int(k, 0); }

void bi_play_tone() {
  rm_command(RESTYPE_Media, [](CPymDev& e, CDev&) {
    return play_tone(e, [](CTone** t) { return CToneMgr::Open(bi_arg_ansi(0).c_str(), t); }, 2);
  });
}

void bi_single_continuous() {
  rm_command(RESTYPE_Media, [](CPymDev& e, CDev&) {
    return play_tone(e, [](CTone** t) {
      return CToneMgr::OpenSingleContinuous(a(0), a(1), a(2), t, false);
    }, 3);
  });
}

void bi_single_cadence() {
  rm_command(RESTYPE_Media, [](CPymDev& e, CDev&) {
    return play_tone(e, [](CTone** t) {
      return CToneMgr::OpenSingleCadence(a(0), a(1), a(2), a(3), a(4), t, false);
    }, 5);
  });
}

void bi_dual_continuous() {
  rm_command(RESTYPE_Media, [](CPymDev& e, CDev&) {
    return play_tone(e, [](CTone** t) {
      return CToneMgr::OpenDualContinuous(a(0), a(1), a(2), a(3), a(4), t, false);
    }, 5);
  });
}

void bi_dual_cadence() {
  rm_command(RESTYPE_Media, [](CPymDev& e, CDev&) {
    return play_tone(e, [](CTone** t) {
      return CToneMgr::OpenDualCadence(a(0), a(1), a(2), a(3), a(4), a(5), a(6), t, false);
    }, 7);
  });
}

// The tone is the first character of the argument.
RmStep notify(CPymDev& elem, bool enable, bool* pending) {
  return rm_step(media_of(elem).EnableToneNotify(bi_arg_ansi(0)[0], enable, pending));
}

void bi_enable_tone() {
  rm_command_pending(RESTYPE_Media, [](CPymDev& e, CDev&, bool* p) { return notify(e, true, p); });
}

void bi_disable_tone() {
  rm_command_pending(RESTYPE_Media, [](CPymDev& e, CDev&, bool* p) { return notify(e, false, p); });
}

}  // namespace

void register_media_tones() {
  bi_register({
      {Builtin::MediaPlayTone, bi_play_tone},
      {Builtin::MediaPlaySingleContinuousTone, bi_single_continuous},
      {Builtin::MediaPlaySingleCadenceTone, bi_single_cadence},
      {Builtin::MediaPlayDualContinuousTone, bi_dual_continuous},
      {Builtin::MediaPlayDualCadenceTone, bi_dual_cadence},
      {Builtin::MediaEnableTone, bi_enable_tone},
      {Builtin::MediaDisableTone, bi_disable_tone},
  });
}
