// The caller's hang-up: the media operation stopped, CallerHangUp posted or
// held back while HangupDefer is on, and error 20010 at the next member
// boundary while HangupIsRuntimeError is on.
#include "voice_object.h"

#include "velim/dev.h"

void CVoiceObj::HandleHangup() {
  if (media_.assigned && media_.dev) {
    DEVSTATE state = media_.dev->GetState();
    if (state != DEVSTATE_Idle && state != DEVSTATE_Aborting && state != DEVSTATE_Resetting) media_.dev->Abort();
  }
  hangupError_ = deferredHangup_ = false;
  if (hangupDefer_) deferredHangup_ = true;
  else PostEvent(DISPID__IVoiceObjEvents_CallerHangUp);
  if (hangupIsRuntimeError_) hangupError_ = true;
}

// At the start and the end of every member; no "@E" line and no pop-up.
void CVoiceObj::ApplyHangupError() {
  if (!hangupError_ || hangupDefer_) return;
  hangupError_ = false;
  Log().PrintDetailed("Caller hangup exception\n");
  Errors().SetQuiet(Errors().Codes().Code(Cse::Hangup), "Caller hangup");
}

void CVoiceObj::HangupDeferChanged(bool defer) {
  if (defer) return;
  bool hadError = hangupError_;
  hangupError_ = false;
  if (deferredHangup_) {
    deferredHangup_ = false;
    Log().PrintDetailed("Deferred CallerHangup event (HangupDefer set to True)\n");
    FireEvent(DISPID__IVoiceObjEvents_CallerHangUp, nullptr, 0);
  }
  if (!hadError) return;
  hangupDefer_ = false;
  Errors().SetQuiet(Errors().Codes().Code(Cse::Hangup), "Caller hangup");
}
