/*
 * Runs fax sends and receives as commands of a state-driven device. Send and Receive enter the
 * command, check the state it started from, attach the stream for reading or writing and hand over
 * to DoSend or DoReceive. On completion OnSendReceiveComplete clears the call data and lets the
 * stream go. With polling one command can follow the other: a send may end in Polling and a
 * receive in Polled, and the opposite command goes on from there.
 */
#include "velim/faxdev.h"

#include <iterator>

#include "velim/enum_names.h"
#include "velim/errors.h"

namespace {

// Rows with COMMAND_NONE are state changes that come without a command, so Sending can finish in
// Idle or in Polling. The order of the rows that share a state does not pick the outcome; they
// list what is allowed.
const STATETABLEROW kFaxTable[] = {
    STATETABLE_LIFECYCLE_ROWS
    {DEVSTATE_Idle, COMMAND_Send, DEVSTATE_Sending},
    {DEVSTATE_Idle, COMMAND_Receive, DEVSTATE_Receiving},
    {DEVSTATE_Sending, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Sending, COMMAND_NONE, DEVSTATE_Polling},
    {DEVSTATE_Sending, COMMAND_Abort, DEVSTATE_Aborting},
    {DEVSTATE_Receiving, COMMAND_NONE, DEVSTATE_Idle},
    {DEVSTATE_Receiving, COMMAND_NONE, DEVSTATE_Polled},
    {DEVSTATE_Receiving, COMMAND_Abort, DEVSTATE_Aborting},
    {DEVSTATE_Polled, COMMAND_Send, DEVSTATE_Sending},
    {DEVSTATE_Polled, COMMAND_Abort, DEVSTATE_Aborting},
    {DEVSTATE_Polling, COMMAND_Receive, DEVSTATE_Receiving},
    {DEVSTATE_Polling, COMMAND_Abort, DEVSTATE_Aborting},
};

#define FAXSTORE() ErrStore("faxdev", __LINE__)

}  // namespace

CFaxDev::~CFaxDev() { m_streamer.Close(); }

bool CFaxDev::GetStateTable(const STATETABLEROW** rows, int* count) {
  *rows = kFaxTable;
  *count = static_cast<int>(std::size(kFaxTable));
  return true;
}

// The factory must be set before OpenHandle, which needs it to make the handle. The chain stops at
// the first failure and leaves the cleanup to the caller.
bool CFaxDev::PrepareStream(const CStream& stream, bool forWriting) {
  CStreamHandleFactory* factory = nullptr;
  return GetStreamHandleFactory(&factory) && m_streamer.SetFactory(factory) &&
         m_streamer.SetStream(stream, false) && m_streamer.OpenHandle(forWriting);
}

void CFaxDev::EndCall() {
  m_polling = false;
  m_receiveMode = FAXRECEIVEMODE_Normal;
  m_role = kRoleNone;
  m_streamer.CloseHandle();
  m_streamer.CloseStream();
}

bool CFaxDev::Send(const CStream& stream, bool poll) {
  // The state the command started from: entering moves the device on.
  DEVSTATE from = GetState();
  // A polling send ends in Polling, from which the client receives: its
  // completion is the first state change, as for a receive.
  if (!OnCommandEntry(COMMAND_Send, static_cast<DevCompletionFn>(&CFaxDev::OnSendReceiveComplete),
                      poll ? DEVSTATE_ANY : DEVSTATE_Idle))
    return false;
  bool ok = true;
  bool supported = false;
  if (poll && (!IsPollingSupported(&supported) || !supported))
    ok = (FAXSTORE(), Err(1, "Polling not supported in send"));
  // A send from Idle takes the sends-first role. One from Polled goes on with the running call, so
  // the role stays as it was, and asking to poll again there is error 2.
  if (ok && from == DEVSTATE_Idle)
    m_role = kRoleSendsFirst;
  else if (ok && from == DEVSTATE_Polled && poll)
    ok = (FAXSTORE(), Err(2, "Send: Polling not allowed from Polled state"));
  else if (ok && from != DEVSTATE_Polled)
    ok = (FAXSTORE(), Err(3, "Invalid state %s for send command", DevStateToStr(from)));
  if (ok) ok = PrepareStream(stream, false);
  if (ok) {
    m_polling = poll;
    ok = DoSend();
  }
  // A failed start gives the stream back here, but still has to go through OnCommandExit because
  // the entry succeeded.
  if (!ok) {
    m_role = kRoleNone;
    m_streamer.CloseHandle();
    m_streamer.CloseStream();
  }
  return OnCommandExit(ok);
}

bool CFaxDev::Receive(const CStream& stream, FAXRECEIVEMODE mode) {
  DEVSTATE from = GetState();
  if (!OnCommandEntry(COMMAND_Receive, static_cast<DevCompletionFn>(&CFaxDev::OnSendReceiveComplete),
                      DEVSTATE_ANY))
    return false;
  bool ok = true;
  bool supported = false;
  if (mode == FAXRECEIVEMODE_Poll && (!IsPollingSupported(&supported) || !supported))
    ok = (FAXSTORE(), Err(4, "Receive: Polling not supported"));
  // From Idle, poll mode takes the sends-first role and the other modes the receives-first role.
  // From Polling only FAXRECEIVEMODE_Poll is accepted, and the role is left alone.
  if (ok && from == DEVSTATE_Idle)
    m_role = mode == FAXRECEIVEMODE_Poll ? kRoleSendsFirst : kRoleReceivesFirst;
  else if (ok && from == DEVSTATE_Polling && mode != FAXRECEIVEMODE_Poll)
    ok = (FAXSTORE(),
          Err(5, "Invalid receive mode. State = Polling, but receive mode != FAXRECEIVEMODE_Poll %d", mode));
  else if (ok && from != DEVSTATE_Polling)
    ok = (FAXSTORE(), Err(6, "'Bad state to start Receive command. state %s", DevStateToStr(from)));
  if (ok) ok = PrepareStream(stream, true);
  if (ok) {
    m_receiveMode = mode;
    ok = DoReceive();
  }
  if (!ok) {
    m_receiveMode = FAXRECEIVEMODE_Normal;
    m_streamer.CloseHandle();
    m_streamer.CloseStream();
  }
  return OnCommandExit(ok);
}

// The argument is ignored, so the same cleanup runs whatever it says.
bool CFaxDev::OnSendReceiveComplete(bool) {
  EndCall();
  return true;
}

bool CFaxDev::SetHeaderText(const char* text) {
  if (!text) return FAXSTORE(), Err(7, "Null pointer found for szHeaderText");
  // The text goes in before the header is switched, so the header is not enabled with the old
  // text. An empty string is valid and turns the header off; null is error 7.
  if (!DoSetHeaderText(text)) return false;
  return *text ? DoEnableHeader() : DoDisableHeader();
}

bool CFaxDev::SetLocalId(const char* id) {
  if (!id) return FAXSTORE(), Err(8, "Null pointer found for szLocalId");
  return DoSetLocalId(id);
}
