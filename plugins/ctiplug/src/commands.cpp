/*
 * Turns script arguments into a CommandRecord and later runs the library call it describes.
 * FillRecord parses the arguments by a pattern from kCommands and rejects texts that are too long.
 * RunCommand handles an assignment itself; for other codes it finds the channel and passes on to
 * run, which picks the library function, logs a failure through checked and writes outputs to the
 * task's variables. Those variables are named by numbers in the same record, so the argument order
 * in kCommands and the indexes used in run must agree.
 */
#include "commands.h"

#include "exception_tails.h"
#include "platform/text.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <sstream>

namespace cti {

// Each pattern has one word per argument: c channel, n number, D device type, d device text, b
// option, tN a text of at most N-1 characters. RunCommand indexes the table by command code, so
// the rows must follow the order of the codes. Numbers and texts each have six places in
// CommandRecord, so a pattern can hold no more than six of either.
const CommandSpec kCommands[kCommandCount] = {
    {kAddMonitor, "ctiAddMonitor", "c D d b"},
    {kAnswerCall, "ctiAnswerCall", "c n"},
    {kAssign, "ctiAssign", "c D d t64 t16 t128 b t64 t36"},
    {kAssociateData, "ctiAssociateData", "c n t128"},
    {kCancelCall, "ctiCancelCall", "c n"},
    {kConferenceJoin, "ctiConferenceJoin", "c n n n"},
    {kConsultationCall, "ctiConsultationCall", "c t128 n n t128 n"},
    {kDeassign, "ctiDeassign", "c"},
    {kDeflectCall, "ctiDeflectCall", "c n t128 t128"},
    {kGetAgentStatus, "ctiGetAgentStatus", "c n t128"},
    {kGetAllAgentsStates, "ctiGetAllAgentsStates", "c t128 n n"},
    {kGetCallForward, "ctiGetCallForward", "c n n"},
    {kGetChannelInformation, "ctiGetChannelInformation", "c n n"},
    {kGetDoNotDisturb, "ctiGetDoNotDisturb", "c n"},
    {kGetMessageWaiting, "ctiGetMessageWaiting", "c n t128"},
    {kGetMonitor, "ctiGetMonitor", "c n"},
    {kGetRoutingEnable, "ctiGetRoutingEnable", "c n"},
    {kHangupCall, "ctiHangupCall", "c n"},
    {kHoldCall, "ctiHoldCall", "c n"},
    {kMakeCall, "ctiMakeCall", "c t128 t128 n"},
    {kMakePredictiveCall, "ctiMakePredictiveCall", "c t64 n t128 n n"},
    {kParkCall, "ctiParkCall", "c n t128 t128"},
    {kPickupCall, "ctiPickupCall", "c n t128"},
    {kReconnectHeld, "ctiReconnectHeld", "c n n"},
    {kRemoveMonitor, "ctiRemoveMonitor", "c t128 n"},
    {kRespondToInactiveCall, "ctiRespondToInactiveCall", "c n n"},
    {kRespondToRouteQuery, "ctiRespondToRouteQuery", "c n t128 t128"},
    {kRetrieveHeld, "ctiRetrieveHeld", "c n"},
    {kSendDTMF, "ctiSendDTMF", "c n t128"},
    {kSetAgentStatus, "ctiSetAgentStatus", "c n t128 t128 t128"},
    {kSetCallForward, "ctiSetCallForward", "c n t128"},
    {kSetCallMonitor, "ctiSetCallMonitor", "c n n"},
    {kSetDoNotDisturb, "ctiSetDoNotDisturb", "c n"},
    {kSetMessageWaiting, "ctiSetMessageWaiting", "c n t128"},
    {kSetMonitor, "ctiSetMonitor", "c n"},
    {kSetRoutingEnable, "ctiSetRoutingEnable", "c n"},
    {kSingleStepConference, "ctiSingleStepConference", "c t128 n n t128 n"},
    {kSingleStepTransfer, "ctiSingleStepTransfer", "c t128 n t128 n"},
    {kSnapshot, "ctiSnapshot", "c n n n"},
    {kSwapWithHeld, "ctiSwapWithHeld", "c n n"},
    {kTransferCall, "ctiTransferCall", "c n n n"},
};

// Numbers and texts are counted apart, in pattern order. For "c t64 n t128 n n", arguments 2 and 4
// become t[0] and t[1], while 3, 5 and 6 become n[0], n[1] and n[2]. On false, why holds the
// reason and r may be partly filled.
bool FillRecord(const CommandSpec& spec, int argc, const char** argv, CommandRecord& r, std::string& why) {
  std::istringstream words(spec.arguments);
  std::string w;
  int i = 0, numbers = 0, texts = 0;
  for (; words >> w; ++i) {
    // A missing argument reads as empty text, which atoi turns into 0; surplus arguments are
    // ignored.
    const char* a = i < argc ? argv[i] : "";
    if (w == "c") {
      r.channel = std::atoi(a);
    } else if (w == "n") {
      r.n[static_cast<std::size_t>(numbers++)] = std::atoi(a);
    } else if (w == "D") {
      r.device.type = static_cast<std::int16_t>(std::atoi(a));
      r.device.marker = brl::kDescriptorMarker;
    } else if (w == "b") {
      r.device.option = static_cast<std::uint8_t>(std::atoi(a));
    } else {
      // The widths count the terminator: t64 takes 63 characters at most, and the same test makes
      // the memcpy below fit device.text with its zero byte.
      std::size_t width = w == "d" ? sizeof r.device.text : std::strtoul(w.c_str() + 1, nullptr, 10);
      if (std::strlen(a) >= width) {
        why = plat::Format("argument %d is longer than %zu characters", i + 1, width - 1);
        return false;
      }
      if (w == "d") std::memcpy(r.device.text, a, std::strlen(a) + 1);
      else r.t[static_cast<std::size_t>(texts++)] = a;
    }
  }
  return true;
}

namespace {

// Logs a library error of an operation with its values; the result stays
// the library's code.
template <class... A>
std::int32_t checked(std::int32_t rc, const char* op, const char* tail, A... values) {
  // Head and tail are formatted separately because the tail brings its own placeholders, which the
  // values must match in number and type.
  if (rc != brl::kSuccess)
    Log(plat::Format("@E ctiplug: Error in TChannels::%s, Error=%s", op, ErrorText(rc).c_str()) +
        plat::Format(tail, values...));
  return rc;
}

std::int32_t add_monitor(Channel& c, const CommandRecord& r) {
  std::int32_t rc = checked(g_brl.AddMonitor(c.handle, &r.device), "AddMonitor", ", DeviceDN=%s, DeviceType=%d",
                            r.device.text, r.device.type);
  // Only channels assigned as monitored have a devices list; on others the monitor is set in the
  // library without being recorded here.
  if (rc == brl::kSuccess && c.devices) c.devices->Add(new MonitoredDevice{r.device.type, r.device.text});
  return rc;
}

std::int32_t remove_monitor(Channel& c, const CommandRecord& r) {
  std::int32_t rc = checked(g_brl.RemoveMonitor(c.handle, r.t[0].c_str(), r.n[0]), "RemoveMonitor",
                            ", RemoveMonitor: ChanId=%d, deviceDN=%s", c.handle, r.t[0].c_str());
  if (rc != brl::kSuccess || !c.devices) return rc;
  // The match is by text alone. The loop stops after the first hit because erasing changes the
  // table being walked, so a device listed twice keeps its second entry.
  for (auto& [key, d] : *c.devices)
    if (d && d->text == r.t[0]) {
      delete d;
      c.devices->Erase(key);
      break;
    }
  return rc;
}

std::int32_t channel_information(TChannels& ch, int task, Channel& c, CommandRecord& r) {
  std::int32_t rc = checked(g_brl.GetChannelInformation(c.handle, r.info.data()), "GetChannelInformation",
                            ", ChanId=%d", c.handle);
  if (rc != brl::kSuccess) return rc;
  // Selectors 0 to 4 read the first group of numbers, 5 the text and 6 to 14 the second group, so
  // 14 reads kInfoNumbersHigh[8]. Another value returns -4 and leaves the variable that n[1] names
  // untouched.
  int selector = r.n[0];
  const char* b = r.info.data();
  brl::Field field{};
  if (selector >= 0 && selector <= 4) field = {brl::kInfoNumbersLow[selector], brl::kNumber};
  else if (selector == 5) field = {brl::kInfoText, brl::kText};
  else if (selector >= 6 && selector <= 14) field = {brl::kInfoNumbersHigh[selector - 6], brl::kNumber};
  else return -4;
  ch.SetTaskVar(task, r.n[1], FieldText(b, field));
  return rc;
}

// "id:number:groups[:group:number]..." per agent, "|" between agents.
std::int32_t all_agents(TChannels& ch, int task, Channel& c, const CommandRecord& r) {
  constexpr std::size_t kMaxList = 16064;
  auto block = std::make_unique<brl::AgentBlock>();
  std::int32_t rc = g_brl.GetAllAgentsStates(c.handle, r.t[0].c_str(), block.get());
  if (rc != brl::kSuccess) return checked(rc, "GetAllAgentsStates", "");
  std::string list;
  // Cuts the text at kMaxList: with 16060 characters in the list, four more are taken, and once it
  // is full substr(0, 0) adds nothing. The inner min keeps the subtraction from wrapping below
  // zero.
  auto append = [&](const std::string& s) { list += s.substr(0, kMaxList - std::min(kMaxList, list.size())); };
  // Bounds the loop to kMaxAgents entries; the task's variable still gets the library's own count,
  // even if that is larger.
  int count = std::min(block->count, brl::kMaxAgents);
  for (int i = 0; i < count; ++i) {
    const brl::AgentEntry& e = block->entry[i];
    // Limits the groups read to eight while the printed number stays e.groups, so a reader may
    // find fewer pairs than announced.
    int groups = std::clamp(e.groups, 0, 8);
    // The precision stops the read after 127 characters even when id has no terminator.
    append(plat::Format("%.*s:%d:%d", 127, e.id, e.number, e.groups));
    for (int g = 0; g < groups; ++g) append(plat::Format(":%.*s:%d", 31, e.group[g].text, e.group[g].number));
    if (i != count - 1) append("|");
  }
  ch.SetTaskVarNumber(task, r.n[0], block->count);
  ch.SetTaskVar(task, r.n[1], list);
  return rc;
}

// Two "|"-separated lists, of the items' first and of their second numbers.
std::int32_t snapshot(TChannels& ch, int task, Channel& c, const CommandRecord& r) {
  constexpr std::size_t kMaxList = 2816;
  constexpr int kMaxListed = 256;
  std::vector<brl::SnapshotItem> items(brl::kMaxSnapshotItems);
  std::int32_t count = 0;
  std::int32_t rc = g_brl.Snapshot(c.handle, items.data(), &count);
  if (rc != brl::kSuccess) return checked(rc, "Snapshot", "");
  std::string first, second;
  // At most 256 pairs are listed, though count goes out unchanged. 256 numbers of ten digits with
  // 255 separators make 2815 characters and fit kMaxList; a longer list is cut, possibly inside a
  // number.
  int listed = std::min({count, kMaxListed, brl::kMaxSnapshotItems});
  for (int i = 0; i < listed; ++i) {
    std::string sep = i ? "|" : "";
    first += sep + std::to_string(items[static_cast<std::size_t>(i)].first);
    second += sep + std::to_string(items[static_cast<std::size_t>(i)].second);
  }
  ch.SetTaskVarNumber(task, r.n[2], count);
  ch.SetTaskVar(task, r.n[0], first.substr(0, kMaxList));
  ch.SetTaskVar(task, r.n[1], second.substr(0, kMaxList));
  return rc;
}

std::int32_t set_monitor(TChannels& ch, Channel& c, const CommandRecord& r) {
  std::int32_t rc = checked(g_brl.SetMonitor(c.handle, r.n[0]), "SetMonitor", ", ChanId=%d, monitorMode=%d", c.handle,
                            r.n[0]);
  if (rc != brl::kSuccess) return rc;
  // The library call is finished before the lock is taken; the lock then keeps the monitoring
  // flag, the events table and the thread count in step for other threads.
  Locked l(ch);
  // Any mode but 1 just clears the flag; ending a monitor thread is not done here.
  if (r.n[0] != 1) {
    c.monitoring = false;
    return rc;
  }
  // A routing channel is assigned without an events table, so it gets one before its monitor
  // thread starts.
  if (!c.events) c.events = new TPointerTable<EventEntry>;
  if (!ch.StartChannelThread(c, false)) return -2;
  c.monitoring = true;
  return rc;
}

// A new call reference goes to the variable named; the reference is read
// after the call that wrote it.
std::int32_t with_new_ref(TChannels& ch, int task, int variable, std::int32_t rc, const std::int32_t& ref) {
  // After a failed call the task's variable keeps its old value.
  if (rc == brl::kSuccess) ch.SetTaskVarNumber(task, variable, ref);
  return rc;
}

// The result is the library's code, except where a helper returns its own, such as -2 from
// set_monitor or -4 from channel_information. The mode variable belongs to RunCommand, which can
// then still log its value after an exception in here.
std::int32_t run(TChannels& ch, int task, std::int32_t number, Channel& c, CommandRecord& r, CommandCode code,
                 std::int32_t& mode) {
  const std::int32_t h = c.handle;
  const auto& n = r.n;
  const auto& t = r.t;
  std::int32_t ref = 0;
  switch (code) {
    case kAddMonitor: return add_monitor(c, r);
    case kAnswerCall: return checked(g_brl.AnswerCall(h, n[0]), "AnswerCall", ", ChanId=%d, callRefID=%d", h, n[0]);
    case kAssociateData:
      return checked(g_brl.AssociateData(h, n[0], t[0].c_str()), "AssociateData", ", callRefId=%d, applicationData=%s",
                     n[0], t[0].c_str());
    case kCancelCall: return checked(g_brl.CancelCall(h, n[0]), "CancelCall", ", ChanId=%d, callRefID=%d", h, n[0]);
    case kConferenceJoin:
      // The new reference goes to the variable in n[2], the last argument of the pattern; n[0] and
      // n[1] are the held and the active call.
      return with_new_ref(ch, task, n[2],
                          checked(g_brl.ConferenceJoin(h, n[0], n[1], &ref), "ConferenceJoin",
                                  ", DeviceDN=%d, heldCallRefId=%d, activeCallRefId=%d", h, n[0], n[1]),
                          ref);
    case kConsultationCall:
      return with_new_ref(ch, task, n[2],
                          checked(g_brl.ConsultationCall(h, t[0].c_str(), n[0], n[1], t[1].c_str(), &ref),
                                  "ConsultationCall", ", calledNumber=%s, consultType=%d, callRefId=%d, applicationData=%s",
                                  t[0].c_str(), n[0], n[1], t[1].c_str()),
                          ref);
    case kDeassign: {
      int rc = ch.Deassign(h, c);
      // Deassign reports success as 1. With another result the entry must stay, since the channel
      // may still be assigned or one of its threads still running.
      if (rc == 1) ch.RemoveChannel(number);
      return rc;
    }
    case kDeflectCall:
      return checked(g_brl.DeflectCall(h, n[0], t[0].c_str(), t[1].c_str()), "DeflectCall",
                     ", callRefId=%d, destinationDN=%s, applicationData=%s", n[0], t[0].c_str(), t[1].c_str());
    case kGetAgentStatus: {
      std::int32_t rc = checked(g_brl.GetAgentStatus(h, &mode, t[0].c_str()), "GetAgentStatus",
                                ", agentMode=%d, agentData=%s", mode, t[0].c_str());
      if (rc == brl::kSuccess) ch.SetTaskVarNumber(task, n[0], mode);
      return rc;
    }
    case kGetAllAgentsStates: return all_agents(ch, task, c, r);
    case kGetCallForward: {
      char dest[128] = {};
      std::int32_t rc = g_brl.GetCallForward(h, &mode, dest);
      // Ends the text whatever the library wrote; this has to come before checked, which prints
      // dest on an error.
      dest[127] = 0;
      if (checked(rc, "GetCallForward", ", forwardDN=%s", dest) != brl::kSuccess) return rc;
      ch.SetTaskVarNumber(task, n[0], mode);
      ch.SetTaskVar(task, n[1], dest);
      return rc;
    }
    case kGetChannelInformation: return channel_information(ch, task, c, r);
    case kGetDoNotDisturb:
    case kGetMessageWaiting:
    case kGetMonitor:
    case kGetRoutingEnable: {
      // All four read one number into mode and store it in the variable n[0] names; the message
      // waiting call also passes t[0].
      std::int32_t rc = code == kGetDoNotDisturb     ? checked(g_brl.GetDoNotDisturb(h, &mode), "GetDoNotDisturb", ", ChanId=%d", h)
                        : code == kGetMessageWaiting ? checked(g_brl.GetMessageWaiting(h, &mode, t[0].c_str()),
                                                               "GetMessageWaiting", ", ChanId=%d", h)
                        : code == kGetMonitor        ? checked(g_brl.GetMonitor(h, &mode), "GetMonitor", "")
                                                     : checked(g_brl.GetRoutingEnable(h, &mode), "GetRoutingEnable", "");
      if (rc == brl::kSuccess) ch.SetTaskVarNumber(task, n[0], mode);
      return rc;
    }
    case kHangupCall: return checked(g_brl.HangupCall(h, n[0]), "HangupCall", ", ChanId=%d, callRefId=%d", h, n[0]);
    case kHoldCall: return checked(g_brl.HoldCall(h, n[0]), "HoldCall", ", callRefId=%d", n[0]);
    case kMakeCall:
      return with_new_ref(ch, task, n[0],
                          checked(g_brl.MakeCall(h, t[0].c_str(), t[1].c_str(), &ref), "MakeCall",
                                  ", ChanId=%d, calledNumber=%s", h, t[0].c_str()),
                          ref);
    case kMakePredictiveCall:
      // Here the variable sits between two inputs: n[0] is the allocation, n[1] the variable for
      // the new reference and n[2] the number of rings.
      return with_new_ref(ch, task, n[1],
                          checked(g_brl.MakePredictiveCall(h, t[0].c_str(), n[0], t[1].c_str(), &ref, n[2]),
                                  "MakePredictiveCall",
                                  ", ChanId=%d, calledNumber=%s, allocation=%d, applicationData=%s, numberOfRings=%d", h,
                                  t[0].c_str(), n[0], t[1].c_str(), n[2]),
                          ref);
    case kParkCall: return checked(g_brl.ParkCall(h, n[0], t[0].c_str(), t[1].c_str()), "ParkCall", "");
    case kPickupCall:
      return checked(g_brl.PickupCall(h, n[0], t[0].c_str()), "PickupCall", ", ChanId=%d, calledNumber=%s", h,
                     t[0].c_str());
    case kReconnectHeld:
      return checked(g_brl.ReconnectHeld(h, n[0], n[1]), "ReconnectHeld", ", ChanId=%d, heldCallRefId=%d, activeCallRefId=%d",
                     h, n[0], n[1]);
    case kRemoveMonitor: return remove_monitor(c, r);
    case kRespondToInactiveCall:
      return checked(g_brl.RespondToInactiveCall(h, n[0], n[1]), "RespondToInactiveCall",
                     ", ChanId=%d, callRefId=%d, action=%d", h, n[0], n[1]);
    case kRespondToRouteQuery:
      return checked(g_brl.RespondToRouteQuery(h, n[0], t[0].c_str(), t[1].c_str()), "RespondToRouteQuery",
                     ", routeId=%d, newCalledNumber=%s, applicationData=%s", n[0], t[0].c_str(), t[1].c_str());
    case kRetrieveHeld: return checked(g_brl.RetrieveHeld(h, n[0]), "RetrieveHeld", ", callRefId=%d", n[0]);
    case kSendDTMF:
      return checked(g_brl.SendDTMF(h, n[0], t[0].c_str()), "SendDTMF", ", callRefId=%d, DTMFdigits=%s", n[0],
                     t[0].c_str());
    case kSetAgentStatus:
      return checked(g_brl.SetAgentStatus(h, n[0], t[0].c_str(), t[1].c_str(), t[2].c_str()), "SetAgentStatus",
                     ", agentMode=%d, agentData=%s, logicalAgent=%s, agentGroup=%s", n[0], t[0].c_str(), t[1].c_str(),
                     t[2].c_str());
    case kSetCallForward:
      return checked(g_brl.SetCallForward(h, n[0], t[0].c_str()), "SetCallForward", ", forwardMode=%d, forwardDN=%s",
                     n[0], t[0].c_str());
    case kSetCallMonitor: return checked(g_brl.SetCallMonitor(h, n[0], n[1]), "SetCallMonitor", "");
    case kSetDoNotDisturb: return checked(g_brl.SetDoNotDisturb(h, n[0]), "SetDoNotDisturb", ", DNDMode=%d", n[0]);
    case kSetMessageWaiting:
      return checked(g_brl.SetMessageWaiting(h, n[0], t[0].c_str()), "SetMessageWaiting", ", messageWaitingMode=%d",
                     n[0]);
    case kSetMonitor: return set_monitor(ch, c, r);
    case kSetRoutingEnable: {
      std::int32_t rc = checked(g_brl.SetRoutingEnable(h, n[0]), "SetRoutingEnable", ", routingMode=%d", n[0]);
      if (rc == brl::kSuccess) {
        // Only the flag changes here, with no thread started: the routing thread begins in Assign.
        // Modes other than 1 count as off.
        Locked l(ch);
        c.routing = n[0] == 1;
      }
      return rc;
    }
    case kSingleStepConference:
      return with_new_ref(ch, task, n[2],
                          checked(g_brl.SingleStepConference(h, t[0].c_str(), n[0], n[1], t[1].c_str(), &ref),
                                  "SingleStepConference", ", calledNumber=%s, callRefId=%d, mode=%d, applicationData=%s",
                                  t[0].c_str(), n[0], n[1], t[1].c_str()),
                          ref);
    case kSingleStepTransfer:
      return with_new_ref(ch, task, n[1],
                          checked(g_brl.SingleStepTransfer(h, t[0].c_str(), n[0], t[1].c_str(), &ref),
                                  "SingleStepTransfer", ", calledNumber=%s, callRefId=%d, applicationData=%s",
                                  t[0].c_str(), n[0], t[1].c_str()),
                          ref);
    case kSnapshot: return snapshot(ch, task, c, r);
    case kSwapWithHeld:
      return checked(g_brl.SwapWithHeld(h, n[0], n[1]), "SwapWithHeld", ", heldCallRefId=%d, activeCallRefId=%d", n[0],
                     n[1]);
    case kTransferCall:
      return with_new_ref(ch, task, n[2],
                          checked(g_brl.TransferCall(h, n[0], n[1], &ref), "TransferCall",
                                  ", heldCallRefId=%d, activeCallRefId=%d", n[0], n[1]),
                          ref);
    // RunCommand handles kAssign before it gets here, so this and any unknown code end in -1.
    case kAssign:
    case kCommandCount: break;
  }
  return -1;
}

}  // namespace

// For assignment and deassignment 1 means success; other commands report it with brl::kSuccess. An
// unknown channel gives -2.
int RunCommand(TChannels& ch, const Command& command) {
  CommandRecord& r = *command.record;
  auto code = static_cast<CommandCode>(command.code);
  // Assignment comes first because no channel exists yet: r.channel then names the variable that
  // receives the new number, written only on success.
  if (code == kAssign) {
    std::int32_t number = -1;
    int rc = ch.Assign(&number, r);
    if (rc == 1) ch.SetTaskVarNumber(command.task, r.channel, number);
    return rc;
  }
  Channel* c = nullptr;
  if (!ch.FindChannel(r.channel, &c)) return -2;
  std::int32_t mode = 0;
  // Copied before the call because a deassignment frees the channel, and the handler below still
  // needs the handle.
  const std::int32_t handle = c->handle;
  try {
    return run(ch, command.task, r.channel, *c, r, code, mode);
  } catch (...) {
    // The operation's name is its script function's without "cti".
    Log(std::string("@E ctiplug: Exception in TChannels::") + (kCommands[code].function + 3) +
        ExceptionTail(code, handle, r, mode));
    return -1;
  }
}

}  // namespace cti
