// The library's exported operations over the simulated switch.
#include "brlsim.h"

#include <cstdio>
#include <stdexcept>
#include <cstring>

using namespace brlsim;

// extern "C" keeps the plain name for callers that look the symbol up, and the attribute exports
// it even in a build that hides symbols by default.
#define BRL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Lock = std::unique_lock<std::mutex>;

// Turns a null argument into an empty string, since constructing a std::string from null is
// undefined.
std::string text(const char* s) { return s ? s : ""; }

// Runs 'body' with the channel of 'h' under the switch's lock.
template <class Body>
std::int32_t with_channel(std::int32_t h, Body body) {
  // The lock is held until 'body' returns. std::mutex is not recursive, so a body must not call
  // another exported operation or with_channel itself; it works on the switch and channel it is
  // given.
  Switch& sw = Switch::Get();
  Lock lock(sw.mu);
  Channel* c = sw.Find(h);
  if (!c) return kBadHandle;
  return body(sw, *c);
}

// The same for a call the channel's device takes part in.
template <class Body>
std::int32_t with_call(std::int32_t h, std::int32_t ref, Body body) {
  // This reference simulates a fault inside the library: the exception leaves through the exported
  // function, before the handle is checked or the lock taken.
  if (ref == kFaultyCallRef) throw std::runtime_error("simulated library fault");
  return with_channel(h, [&](Switch& sw, Channel& c) -> std::int32_t {
    // The call is found by its reference alone; its ends are not compared with the channel's
    // device. The body gets a reference into the table, which dies if the body erases the entry.
    auto it = sw.calls.find(ref);
    if (it == sw.calls.end()) return kNoCall;
    return body(sw, c, it->second);
  });
}

// Raises the event at both ends of the call.
void both_ends(Switch& sw, const Call& call, int type, const std::string& text = {}) {
  // A device that calls itself is both ends and gets the event once.
  sw.Raise(call.calling, type, call, text);
  if (call.called != call.calling) sw.Raise(call.called, type, call, text);
}

// Blocks until the channel has something to deliver, then copies the oldest block to 'out', which
// must have room for a whole Block. The member pointer chooses the queue, so events and route
// queries share this code.
template <class Block>
std::int32_t take(std::int32_t h, void* out, std::deque<Block> Channel::*queue) {
  Switch& sw = Switch::Get();
  Lock lock(sw.mu);
  // A shared pointer of its own keeps the channel alive while the wait releases the lock, as
  // brlDeassign may take it out of the table meanwhile.
  std::shared_ptr<Channel> c;
  if (auto it = sw.channels.find(h); it != sw.channels.end()) c = it->second;
  if (!c) return kBadHandle;
  // One condition variable serves all channels, so a wake-up may be meant for another one; the
  // predicate looks again at this channel only.
  sw.changed.wait(lock, [&] { return !c->open || c->failNext || !((*c).*queue).empty(); });
  // The order matters: a closed channel reports that even with blocks still queued, and a pending
  // failure comes before the next block.
  if (!c->open) return kDeassigned;
  if (std::int32_t code = c->failNext) {
    // The failure is delivered once; the next call goes on with the queue, which has lost nothing.
    c->failNext = 0;
    return code;
  }
  std::memcpy(out, ((*c).*queue).front().data(), sizeof(Block));
  ((*c).*queue).pop_front();
  return brl::kSuccess;
}

std::int32_t set_mode(std::int32_t h, std::int32_t mode, std::int32_t Channel::*field, bool binary = true) {
  return with_channel(h, [&](Switch&, Channel& c) -> std::int32_t {
    // For an on/off setting any value but 0 and 1 is refused and the old value stays: 2 gives
    // kBadMode.
    if (binary && mode != 0 && mode != 1) return kBadMode;
    c.*field = mode;
    return brl::kSuccess;
  });
}

// Reads a setting under the lock; *mode is untouched when the handle is bad.
std::int32_t get_mode(std::int32_t h, std::int32_t* mode, std::int32_t Channel::*field) {
  return with_channel(h, [&](Switch&, Channel& c) {
    *mode = c.*field;
    return brl::kSuccess;
  });
}

}  // namespace

// The texts are literals, so the caller may keep the pointer and must not free it.
BRL_EXPORT const char* brlErrorText(std::int32_t code) {
  switch (code) {
    case brl::kSuccess: return "Success";
    case kBadHandle: return "Invalid channel handle";
    case kNoDevice: return "No device given";
    case kNoServer: return "No server given";
    case kNoCall: return "Call reference not found";
    case kDeassigned: return "Channel deassigned";
    case kBadMode: return "Invalid mode";
    case kNoRoute: return "Route query not found";
    case kDoNotDisturb: return "Called device does not want to be disturbed";
    default: return "Unknown error";
  }
}

BRL_EXPORT std::int32_t brlAssign(std::int32_t* h, const brl::DeviceDescriptor* d, const char* server, const char*,
                                  const char*, const char*, const char*) {
  // The arguments are checked before the lock is taken, so a refused request uses up no handle.
  // The unnamed parameters are ignored.
  if (!d || !d->text[0]) return kNoDevice;
  if (!server || !*server) return kNoServer;
  Switch& sw = Switch::Get();
  Lock lock(sw.mu);
  auto c = std::make_shared<Channel>();
  c->handle = sw.nextHandle++;
  c->type = d->type;
  c->option = d->option;
  c->device = d->text;
  c->server = server;
  // A channel of the routing type starts with routing on (1), any other with it off (0);
  // brlSetRoutingEnable can change it later.
  c->routingMode = d->type == brl::kTypeRouting;
  sw.channels[c->handle] = c;
  *h = c->handle;
  // Called with the lock held, and only after the channel has entered the table, so that the
  // scenario can find it there.
  sw.StartScenario();
  return brl::kSuccess;
}

BRL_EXPORT std::int32_t brlDeassign(std::int32_t h) {
  Switch& sw = Switch::Get();
  Lock lock(sw.mu);
  auto it = sw.channels.find(h);
  if (it == sw.channels.end()) return kBadHandle;
  // Marked closed before it leaves the table: a reader blocked in take holds its own pointer and
  // learns from this flag to return kDeassigned. Calls made afterwards find no entry and get
  // kBadHandle.
  it->second->open = false;
  sw.channels.erase(it);
  // All waiters must wake, because readers of different channels share the condition variable and
  // notify_one could pick the wrong one.
  sw.changed.notify_all();
  return brl::kSuccess;
}

// Waits without a time limit; another thread can end the wait with brlDeassign. The last parameter
// is ignored.
BRL_EXPORT std::int32_t brlGetEvent(std::int32_t h, void* block, std::int32_t) { return take(h, block, &Channel::events); }
BRL_EXPORT std::int32_t brlGetRouteQuery(std::int32_t h, void* block, std::int32_t) {
  return take(h, block, &Channel::queries);
}

BRL_EXPORT std::int32_t brlMakeCall(std::int32_t h, const char* called, const char* appData, std::int32_t* newRef) {
  return with_channel(h, [&](Switch& sw, Channel& c) {
    std::int32_t error = 0;
    // Place gives 0 when it refuses the call and puts the reason in 'error'. *newRef is written
    // only on success.
    std::int32_t ref = sw.Place(c.device, text(called), text(appData), &error);
    if (!ref) return error;
    *newRef = ref;
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlMakePredictiveCall(std::int32_t h, const char* called, std::int32_t, const char* appData,
                                              std::int32_t* newRef, std::int32_t) {
  // Placed like an ordinary call, with the two unnamed parameters ignored. It goes through the
  // exported function, which is fine here because no lock is held yet.
  return brlMakeCall(h, called, appData, newRef);
}

BRL_EXPORT std::int32_t brlConsultationCall(std::int32_t h, const char* called, std::int32_t, std::int32_t ref,
                                            const char* appData, std::int32_t* newRef) {
  return with_call(h, ref, [&](Switch& sw, Channel& c, Call& held) {
    // The ends of the existing call hear that it is held before the new call is placed from the
    // channel's device.
    both_ends(sw, held, brl::kEvHeld);
    std::int32_t error = 0;
    std::int32_t r = sw.Place(c.device, text(called), text(appData), &error);
    if (!r) return error;
    *newRef = r;
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlAnswerCall(std::int32_t h, std::int32_t ref) {
  return with_call(h, ref, [](Switch& sw, Channel&, Call& call) {
    both_ends(sw, call, brl::kEvEstablished);
    return brl::kSuccess;
  });
}

// Clearing ends the call.
static std::int32_t clear_call(std::int32_t h, std::int32_t ref) {
  return with_call(h, ref, [&](Switch& sw, Channel&, Call& call) {
    // 'call' refers into the table and dies with the erase, so the events are raised from a copy.
    Call ended = call;
    sw.calls.erase(ref);
    both_ends(sw, ended, brl::kEvCleared);
    return brl::kSuccess;
  });
}
BRL_EXPORT std::int32_t brlHangupCall(std::int32_t h, std::int32_t ref) { return clear_call(h, ref); }
BRL_EXPORT std::int32_t brlCancelCall(std::int32_t h, std::int32_t ref) { return clear_call(h, ref); }
// Parking is simulated as the end of the call; the two unnamed arguments are ignored.
BRL_EXPORT std::int32_t brlParkCall(std::int32_t h, std::int32_t ref, const char*, const char*) { return clear_call(h, ref); }

// Only the events are raised here; the call keeps its entry and its reference, so brlRetrieveHeld
// can name it again.
BRL_EXPORT std::int32_t brlHoldCall(std::int32_t h, std::int32_t ref) {
  return with_call(h, ref, [](Switch& sw, Channel&, Call& call) {
    both_ends(sw, call, brl::kEvHeld);
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlRetrieveHeld(std::int32_t h, std::int32_t ref) {
  return with_call(h, ref, [](Switch& sw, Channel&, Call& call) {
    both_ends(sw, call, brl::kEvRetrieved);
    return brl::kSuccess;
  });
}

// Two calls of one device: 'type' on both, and the held one ends when they merge.
static std::int32_t two_calls(std::int32_t h, std::int32_t held, std::int32_t active, int type, bool merge, std::int32_t* newRef) {
  // with_call finds the held call and the lookup below the active one. Both must exist before an
  // event goes out, so an unknown reference gives kNoCall and changes nothing.
  return with_call(h, held, [&](Switch& sw, Channel&, Call& first) -> std::int32_t {
    auto second = sw.calls.find(active);
    if (second == sw.calls.end()) return kNoCall;
    both_ends(sw, first, type);
    both_ends(sw, second->second, type);
    if (merge) {
      // The merged call links the two called ends: if A called B and then C, it runs from B to C
      // with the first call's data. It is built before the erases, which would leave 'first' and
      // 'second' dangling. Both old references end here, and callers must go on with the new one.
      Call joined{sw.nextRef++, first.called, second->second.called, first.appData, type};
      sw.calls.erase(held);
      sw.calls.erase(active);
      sw.calls[joined.ref] = joined;
      if (newRef) *newRef = joined.ref;
    }
    return brl::kSuccess;
  });
}
BRL_EXPORT std::int32_t brlTransferCall(std::int32_t h, std::int32_t held, std::int32_t active, std::int32_t* newRef) {
  return two_calls(h, held, active, brl::kEvTransferred, true, newRef);
}
BRL_EXPORT std::int32_t brlConferenceJoin(std::int32_t h, std::int32_t held, std::int32_t active, std::int32_t* newRef) {
  return two_calls(h, held, active, brl::kEvConferenced, true, newRef);
}
// Without a merge both calls and their references remain; only the events tell of the change.
BRL_EXPORT std::int32_t brlReconnectHeld(std::int32_t h, std::int32_t held, std::int32_t active) {
  return two_calls(h, held, active, brl::kEvRetrieved, false, nullptr);
}
BRL_EXPORT std::int32_t brlSwapWithHeld(std::int32_t h, std::int32_t held, std::int32_t active) {
  return two_calls(h, held, active, brl::kEvHeld, false, nullptr);
}

BRL_EXPORT std::int32_t brlDeflectCall(std::int32_t h, std::int32_t ref, const char* dest, const char* appData) {
  return with_call(h, ref, [&](Switch& sw, Channel&, Call& call) {
    // Raised before the called device is replaced, so the old destination hears of the diversion
    // and the new one then gets the delivery.
    sw.Raise(call.called, brl::kEvDiverted, call);
    call.called = text(dest);
    // Empty or null data keeps what the call already carries.
    if (appData && *appData) call.appData = appData;
    sw.Raise(call.called, brl::kEvDelivered, call);
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlSingleStepTransfer(std::int32_t h, const char* called, std::int32_t ref, const char* appData,
                                              std::int32_t* newRef) {
  return with_call(h, ref, [&](Switch& sw, Channel&, Call& call) {
    // If A called B, the call now runs from A to the new device under a new reference. It carries
    // only the data given here: null leaves it empty, unlike brlDeflectCall, which keeps the old
    // data.
    Call moved{sw.nextRef++, call.calling, text(called), text(appData), brl::kEvDelivered};
    // Copied before the erase, so that both ends of the old call can still be told of the
    // transfer.
    Call ended = call;
    sw.calls.erase(ref);
    sw.calls[moved.ref] = moved;
    both_ends(sw, ended, brl::kEvTransferred);
    sw.Raise(moved.called, brl::kEvDelivered, moved);
    *newRef = moved.ref;
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlSingleStepConference(std::int32_t h, const char* called, std::int32_t ref, std::int32_t,
                                                const char* appData, std::int32_t* newRef) {
  return with_call(h, ref, [&](Switch& sw, Channel&, Call& call) {
    // The existing call stays, and the added party gets a second call from the same calling device
    // with its own reference, which *newRef returns.
    Call joined{sw.nextRef++, call.calling, text(called), text(appData), brl::kEvConferenced};
    sw.calls[joined.ref] = joined;
    both_ends(sw, call, brl::kEvConferenced);
    sw.Raise(joined.called, brl::kEvConferenced, joined);
    *newRef = joined.ref;
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlPickupCall(std::int32_t h, std::int32_t, const char* called) {
  return with_channel(h, [&](Switch& sw, Channel& c) -> std::int32_t {
    // Takes the first call in table order whose called device matches, whatever its state.
    for (auto& [ref, call] : sw.calls)
      if (call.called == text(called)) {
        // Changed before the events, so the device picking up hears that the call is established
        // and the one it was ringing hears nothing.
        call.called = c.device;
        both_ends(sw, call, brl::kEvEstablished);
        return brl::kSuccess;
      }
    return kNoCall;
  });
}

BRL_EXPORT std::int32_t brlRespondToInactiveCall(std::int32_t h, std::int32_t ref, std::int32_t) {
  // Only the handle and the reference are checked; nothing changes and no event is raised.
  return with_call(h, ref, [](Switch&, Channel&, Call&) { return brl::kSuccess; });
}

BRL_EXPORT std::int32_t brlRespondToRouteQuery(std::int32_t h, std::int32_t routeId, const char* newCalled,
                                               const char* appData) {
  return with_channel(h, [&](Switch& sw, Channel&) -> std::int32_t {
    // A route id leads to a call reference. It is erased once answered, so a second answer to the
    // same query gives kNoRoute.
    auto it = sw.routes.find(routeId);
    if (it == sw.routes.end()) return kNoRoute;
    auto call = sw.calls.find(it->second);
    sw.routes.erase(it);
    if (call == sw.calls.end()) return brl::kSuccess;   // a scripted query without a call
    call->second.called = text(newCalled);
    if (appData && *appData) call->second.appData = appData;
    // The calling end is told first, then the new destination, both with the called device already
    // replaced.
    sw.Raise(call->second.calling, brl::kEvOriginated, call->second);
    sw.Raise(call->second.called, brl::kEvDelivered, call->second);
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlAssociateData(std::int32_t h, std::int32_t ref, const char* appData) {
  return with_call(h, ref, [&](Switch&, Channel&, Call& call) {
    // Replaces the data outright, so null or an empty text clears it. No event is raised.
    call.appData = text(appData);
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlSendDTMF(std::int32_t h, std::int32_t ref, const char* digits) {
  return with_call(h, ref, [&](Switch& sw, Channel& c, Call& call) {
    // The digits go to the other end: from the calling device to the called one, and from any
    // other device to the calling one.
    sw.Raise(c.device == call.calling ? call.called : call.calling, brl::kEvDigits, call, text(digits));
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlAddMonitor(std::int32_t h, const brl::DeviceDescriptor* d) {
  return with_channel(h, [&](Switch&, Channel& c) -> std::int32_t {
    if (!d || !d->text[0]) return kNoDevice;
    // The set keeps its own copy of the name, so the descriptor need not outlive the call.
    c.watched.insert(d->text);
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlRemoveMonitor(std::int32_t h, const char* device, std::int32_t) {
  return with_channel(h, [&](Switch&, Channel& c) {
    // Removing a device that was not watched also succeeds.
    c.watched.erase(text(device));
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlSetMonitor(std::int32_t h, std::int32_t mode) { return set_mode(h, mode, &Channel::monitorMode); }
BRL_EXPORT std::int32_t brlGetMonitor(std::int32_t h, std::int32_t* mode) { return get_mode(h, mode, &Channel::monitorMode); }
BRL_EXPORT std::int32_t brlSetRoutingEnable(std::int32_t h, std::int32_t mode) {
  return set_mode(h, mode, &Channel::routingMode);
}
BRL_EXPORT std::int32_t brlGetRoutingEnable(std::int32_t h, std::int32_t* mode) {
  return get_mode(h, mode, &Channel::routingMode);
}
BRL_EXPORT std::int32_t brlSetDoNotDisturb(std::int32_t h, std::int32_t mode) { return set_mode(h, mode, &Channel::dnd); }
BRL_EXPORT std::int32_t brlGetDoNotDisturb(std::int32_t h, std::int32_t* mode) { return get_mode(h, mode, &Channel::dnd); }

BRL_EXPORT std::int32_t brlSetMessageWaiting(std::int32_t h, std::int32_t mode, const char* t) {
  return with_channel(h, [&](Switch&, Channel& c) {
    // Stored as given, without the 0 or 1 check that set_mode makes.
    c.waitingMode = mode;
    c.waitingText = text(t);
    return brl::kSuccess;
  });
}
BRL_EXPORT std::int32_t brlGetMessageWaiting(std::int32_t h, std::int32_t* mode, const char*) {
  // Returns the mode only; the text stored with it is not handed out here.
  return get_mode(h, mode, &Channel::waitingMode);
}

BRL_EXPORT std::int32_t brlSetCallForward(std::int32_t h, std::int32_t mode, const char* dest) {
  return with_channel(h, [&](Switch&, Channel& c) {
    c.forwardMode = mode;
    c.forwardTo = text(dest);
    return brl::kSuccess;
  });
}
BRL_EXPORT std::int32_t brlGetCallForward(std::int32_t h, std::int32_t* mode, char* dest) {
  return with_channel(h, [&](Switch&, Channel& c) {
    *mode = c.forwardMode;
    // 'dest' must have room for 128 bytes; a longer destination is cut to 127 characters and the
    // ending zero.
    std::snprintf(dest, 128, "%s", c.forwardTo.c_str());
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlSetCallMonitor(std::int32_t h, std::int32_t, std::int32_t) {
  // Accepted for a good handle, but the two settings are not stored.
  return with_channel(h, [](Switch&, Channel&) { return brl::kSuccess; });
}

BRL_EXPORT std::int32_t brlSetAgentStatus(std::int32_t h, std::int32_t mode, const char* agentData,
                                          const char* logicalAgent, const char* agentGroup) {
  return with_channel(h, [&](Switch& sw, Channel& c) {
    c.agentMode = mode;
    c.agentData = text(agentData);
    c.logicalAgent = text(logicalAgent);
    c.agentGroup = text(agentGroup);
    // The event concerns the device and not a call, hence the empty Call; the agent travels as the
    // event's text.
    sw.Raise(c.device, brl::kEvAgentState, Call{}, c.logicalAgent);
    return brl::kSuccess;
  });
}
BRL_EXPORT std::int32_t brlGetAgentStatus(std::int32_t h, std::int32_t* mode, const char*) {
  return get_mode(h, mode, &Channel::agentMode);
}

// Every logged-on agent, or those of the group named.
BRL_EXPORT std::int32_t brlGetAllAgentsStates(std::int32_t h, const char* group, brl::AgentBlock* block) {
  return with_channel(h, [&](Switch& sw, Channel&) {
    block->count = 0;
    for (auto& [handle, c] : sw.channels) {
      // An empty logicalAgent means that nobody is logged on, so brlSetAgentStatus with a null or
      // empty agent takes the channel off this list. A null or empty group selects every agent.
      if (c->logicalAgent.empty() || (group && *group && c->agentGroup != group)) continue;
      // The block has a fixed size; agents beyond kMaxAgents are left out and the call still
      // succeeds.
      if (block->count == brl::kMaxAgents) break;
      brl::AgentEntry& e = block->entry[block->count++];
      // Clears what the caller's memory held, so the group fields of an agent without a group read
      // as zero.
      std::memset(&e, 0, sizeof e);
      std::snprintf(e.id, sizeof e.id, "%s", c->logicalAgent.c_str());
      e.number = c->agentMode;
      if (!c->agentGroup.empty()) {
        e.groups = 1;
        std::snprintf(e.group[0].text, sizeof e.group[0].text, "%s", c->agentGroup.c_str());
        e.group[0].number = c->handle;
      }
    }
    return brl::kSuccess;
  });
}

// The calls the channel's device takes part in: (reference, state).
BRL_EXPORT std::int32_t brlSnapshot(std::int32_t h, brl::SnapshotItem* items, std::int32_t* count) {
  // 'items' must have room for kMaxSnapshotItems entries. Calls beyond that are left out, and
  // *count tells how many were written.
  return with_channel(h, [&](Switch& sw, Channel& c) {
    *count = 0;
    for (auto& [ref, call] : sw.calls)
      if ((call.calling == c.device || call.called == c.device) && *count < brl::kMaxSnapshotItems)
        items[(*count)++] = {ref, call.state};
    return brl::kSuccess;
  });
}

BRL_EXPORT std::int32_t brlGetChannelInformation(std::int32_t h, void* info) {
  return with_channel(h, [&](Switch& sw, Channel& c) {
    char* b = static_cast<char*>(info);
    // 'info' must have room for kChannelInfoSize bytes; whatever is not filled in below stays
    // zero.
    std::memset(b, 0, brl::kChannelInfoSize);
    std::int32_t calls = 0;
    // Each comparison adds 0 or 1, so a call from the device to itself counts once.
    for (auto& [ref, call] : sw.calls) calls += call.calling == c.device || call.called == c.device;
    // The position in these two arrays selects the offset in kInfoNumbersLow and kInfoNumbersHigh,
    // so the values must keep the order of those tables.
    const std::int32_t low[] = {c.handle, c.type, c.monitorMode, c.routingMode, calls};
    const std::int32_t high[] = {c.dnd,
                                 c.forwardMode,
                                 c.waitingMode,
                                 c.agentMode,
                                 static_cast<std::int32_t>(c.watched.size()),
                                 static_cast<std::int32_t>(c.events.size()),
                                 static_cast<std::int32_t>(c.queries.size()),
                                 c.option,
                                 0};
    // The bounds 5 and 9 are the lengths of the arrays above and must change with them. memcpy is
    // used because an offset into a byte buffer need not be aligned for an integer.
    for (int i = 0; i < 5; ++i) std::memcpy(b + brl::kInfoNumbersLow[i], &low[i], 4);
    for (int i = 0; i < 9; ++i) std::memcpy(b + brl::kInfoNumbersHigh[i], &high[i], 4);
    std::snprintf(b + brl::kInfoText, 128, "%s", c.device.c_str());
    return brl::kSuccess;
  });
}
