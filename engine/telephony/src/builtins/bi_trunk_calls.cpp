// Trunk commands: waiting for, answering, rejecting, placing, transferring,
// holding and ending calls, blocking the line. Each suspends its task until
// the trunk's next state change.
#include <string>

#include "engine/builtins.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "velim/enum_names.h"
#include "velim/trunkdev.h"
#include "bi_trunk.h"

namespace {

// Runs the trunk commands on the task's trunk device. Most go through rm_command with a lambda
// that returns an RmStep; the two waits take the trunk through idle_trunk and end in
// wait_trunk_state, because they can finish at once when the state already fits. Dialling,
// transferring, disconnecting and waiting for a call first check whether a media device is needed.
// If that check suspends the task, the builtin runs again from its start, so the command itself
// must come after it.
CTrunkDev& trunk(CDev& dev) { return static_cast<CTrunkDev&>(dev); }

// Takes the trunk for a command of its own; null when the builtin ends.
CPymDev* idle_trunk() {
  CPymDev* elem = rm_take(RESTYPE_Trunk);
  if (!elem) return nullptr;
  if (check_dev_idle(RESTYPE_Trunk)) return elem;
  // The false result is returned here, so callers that get null just return and must not set a
  // value of their own.
  bi_ret_bool(false);
  return nullptr;
}

void wait_trunk_state(CPymDev& elem) {
  // Without a timeout argument -1 is passed on. finish_command then returns true only if the task
  // was not suspended.
  if (!wait_dev(RESTYPE_Trunk, rm_arg_int(0, -1), true, true)) return bi_ret_bool(false);
  finish_command(elem);
}

void bi_wait_call() {
  CPymDev* elem = idle_trunk();
  if (!elem) return;
  CTrunkDev& t = trunk_of(*elem);
  const DEVSTATE state = t.GetState();
  // A call that is already ringing satisfies the wait, so neither the media check nor the wait is
  // made.
  if (state == DEVSTATE_InboundRinging) return rm_ret_bool(*elem, true);
  if (state != DEVSTATE_Idle) {
    log_errorf("Trunk state %s != Idle.", StripPrefix(DevStateToStr(state)));
    return bi_ret_bool(false);
  }
  // Comes before incoming calls are enabled: on Suspended nothing has been changed yet, and the
  // rerun reads the trunk state afresh.
  const RmStep media = media_for_incoming(t);
  if (media == RmStep::Suspended) return;
  if (media == RmStep::Fail || !t.EnableIncomingCalls()) return bi_ret_bool(false);
  wait_trunk_state(*elem);
}

void bi_wait_disconnect() {
  CPymDev* elem = idle_trunk();
  if (!elem) return;
  const DEVSTATE state = trunk_of(*elem).GetState();
  // In these states there is no connected remote party left to wait for, so the builtin succeeds
  // at once.
  if (state == DEVSTATE_Undefined || state == DEVSTATE_Idle || state == DEVSTATE_RemoteDisconnected)
    return rm_ret_bool(*elem, true);
  wait_trunk_state(*elem);
}

// Runs the command only when the check says Go; Fail and Suspended pass through unchanged, so a
// suspended task does not issue the command early.
RmStep then(RmStep check, bool (*command)(CTrunkDev&), CTrunkDev& t) {
  return check == RmStep::Go ? rm_step(command(t)) : check;
}

const char* number_arg() { return bi_arg_ansi(0).c_str(); }

void bi_answer() {
  rm_command(RESTYPE_Trunk, [](CPymDev&, CDev& d) { return rm_step(trunk(d).Accept()); });
}

void bi_reject() {
  rm_command(RESTYPE_Trunk, [](CPymDev&, CDev& d) { return rm_step(trunk(d).Reject()); });
}

void bi_make_call() {
  rm_command(RESTYPE_Trunk, [](CPymDev& e, CDev& d) {
    CTrunkDev& t = trunk(d);
    const RmStep media = media_for_call(e, t);
    // Dialling has to wait for the media device, which may be needed for dialling itself, for call
    // analysis or for noticing the remote hang-up.
    if (media != RmStep::Go) return media;
    return rm_step(t.Call(number_arg(), e.IsCallAnalysisEnabled()));
  });
}

void bi_transfer_supervised() {
  rm_command(RESTYPE_Trunk, [](CPymDev& e, CDev& d) {
    return then(media_for_call(e, trunk(d)),
                [](CTrunkDev& t) { return t.Transfer(number_arg(), true, 0); }, trunk(d));
  });
}

void bi_transfer_blind() {
  rm_command(RESTYPE_Trunk, [](CPymDev& e, CDev& d) {
    return then(media_for_call(e, trunk(d)),
                [](CTrunkDev& t) { return t.Transfer(number_arg(), false, 0); }, trunk(d));
  });
}

void bi_transfer_consultative() {
  rm_command(RESTYPE_Trunk, [](CPymDev& e, CDev& d) {
    // The target is given by the integer in argument 0, not by a number to dial, so the number is
    // passed empty.
    return then(media_for_call(e, trunk(d)),
                [](CTrunkDev& t) { return t.Transfer("", false, rm_arg_int(0, 0)); }, trunk(d));
  });
}

void bi_disconnect() {
  rm_command(RESTYPE_Trunk, [](CPymDev&, CDev& d) {
    // A trunk with incoming calls enabled may need media for the next call, so the check precedes
    // the hang-up.
    return then(media_for_disconnect(trunk(d)), [](CTrunkDev& t) { return t.Disconnect(); },
                trunk(d));
  });
}

void bi_block() {
  rm_command(RESTYPE_Trunk, [](CPymDev&, CDev& d) { return rm_step(trunk(d).Block()); });
}

void bi_unblock() {
  rm_command(RESTYPE_Trunk, [](CPymDev&, CDev& d) { return rm_step(trunk(d).UnBlock()); });
}

void bi_hold() {
  rm_command(RESTYPE_Trunk, [](CPymDev&, CDev& d) { return rm_step(trunk(d).Hold()); });
}

void bi_retrieve() {
  rm_command(RESTYPE_Trunk, [](CPymDev&, CDev& d) { return rm_step(trunk(d).Retrieve()); });
}

}  // namespace

void RegisterTrunkBuiltins() {
  bi_register({
      {Builtin::TrunkWaitCall, bi_wait_call},
      {Builtin::TrunkWaitDisconnect, bi_wait_disconnect},
      {Builtin::TrunkAnswerCall, bi_answer},
      {Builtin::TrunkRejectCall, bi_reject},
      {Builtin::TrunkMakeCall, bi_make_call},
      {Builtin::TrunkTransfer, bi_transfer_supervised},
      {Builtin::TrunkBlindTransfer, bi_transfer_blind},
      {Builtin::TrunkTransferConsultative, bi_transfer_consultative},
      {Builtin::TrunkDisconnect, bi_disconnect},
      {Builtin::TrunkBlock, bi_block},
      {Builtin::TrunkUnblock, bi_unblock},
      {Builtin::TrunkHold, bi_hold},
      {Builtin::TrunkHoldRetrieve, bi_retrieve},
  });
  // The query and deferral builtins have registration functions of their own and are registered
  // through this one entry point.
  register_trunk_queries();
  register_trunk_defer();
}
