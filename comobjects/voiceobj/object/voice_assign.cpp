// Assigning the trunk and the media resource: opening them through the
// device manager with the object's monitors, waiting until they left
// Opening, the automatic media assignment and routing, and unassigning.
#include "voice_object.h"

#include "velim/dev.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "velim/trunkdev.h"

#include <cstdio>

namespace {

constexpr int kOpenParamsSize = 20;
// A close reports Closing, then Closed; more would be a device gone astray.
constexpr int kCloseStateChanges = 4;

// The assigning flag for the length of an assignment.
class Assigning {
 public:
  // The destructor lowers the flag on each way out, early returns included. While it is up,
  // CheckTrunk, CheckMedia and CheckAssignAllowed refuse. The flag does not count nesting: the end
  // of an inner Assigning lowers it for the outer one too.
  explicit Assigning(CDeviceWaits& waits) : waits_(waits) { waits_.assigning = true; }
  ~Assigning() { waits_.assigning = false; }

 private:
  CDeviceWaits& waits_;
};

}  // namespace

// Process slot 1, thread slot 2 and index 5 give "P001T002 V[005]". snprintf cuts a longer name to
// fit the buffer.
void CVoiceObj::NameLogForTrunk(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "P%03dT%03d V[%03d]", GetProcessLogSlot(), GetThreadLogSlot(), index);
  Log().SetName(name);
}

// Releases the old trunk, opens the new one, waits for it, then adds media if that is automatic
// and sets incoming calls. A failure after the opening undoes the steps done so far. Nothing is
// returned: callers learn of failure from the pending error.
void CVoiceObj::AssignTrunk(int index) {
  if (!CheckAssignAllowed()) return;
  Assigning assigning(waits_);
  // Tested before anything is released, so putting the current channel again does not drop the
  // trunk.
  if (trunk_.assigned && trunk_.channel == index) return;
  UnassignTrunk();
  // Automatically assigned media goes with its trunk. This stands before the test for -1, so
  // releasing the trunk releases the media as well.
  if (autoAssignMedia_) UnassignMedia();
  if (index == -1) return;
  trunkMonitor_.SetOwner(this);
  DEVOPENPARAMS params{kOpenParamsSize, RESTYPE_Trunk, index, index, &trunkMonitor_};
  CDev* dev = nullptr;
  bool noneFree = false;
  if (!CDevMgr::Open(params, &dev, &noneFree)) return;
  // The call itself succeeded but gave no device, so the error has to be set here.
  if (noneFree || !dev) {
    Errors().Set(CSE_ALREADYASSIGNED, "Trunk channel %d assigned elsewhere", index);
    return;
  }
  std::string saved = Log().GetName();
  NameLogForTrunk(index);
  // Set before the wait, because ReachedIdle reads the state through this pointer and
  // UnassignTrunk needs it to close the device.
  trunk_.dev = dev;
  trunk_.assigned = true;
  if (!ReachedIdle(VoiceDevice::kTrunk, saved)) return;
  // Stored only now, so after a failed opening the property reads -1, the value UnassignTrunk
  // leaves.
  trunk_.channel = index;
  if (autoAssignMedia_) {
    waits_.assigning = false;
    AssignMedia(-2);
    // The Assigning object inside AssignMedia has lowered the flag by the time it returns, so it
    // is raised again for the rest of this assignment.
    waits_.assigning = true;
    // AssignMedia returns nothing, so its failure shows only here. A trunk without its media is
    // not kept. The log name is restored after UnassignTrunk, which sets a name of its own.
    if (Errors().Pending()) {
      UnassignTrunk();
      Log().SetName(saved.c_str());
      return;
    }
  }
  CTrunkDev* trunk = TrunkDevice();
  // Success leaves here; the lines below undo the assignment when there is no trunk device or the
  // switch fails.
  if (trunk && (enableIncomingCalls_ ? trunk->EnableIncomingCalls() : trunk->DisableIncomingCalls())) return;
  if (autoAssignMedia_) UnassignMedia();
  UnassignTrunk();
}

// Serves put_MediaChannel and, with -2, AssignTrunk. An index of -2 opens media compatible with
// the current trunk, -1 only releases, and another value opens that very resource.
void CVoiceObj::AssignMedia(int index) {
  if (!autoAssignMedia_ && !CheckAssignAllowed()) return;
  Assigning assigning(waits_);
  if (media_.assigned && media_.channel == index) return;
  UnassignMedia();
  if (index == -1) return;
  mediaMonitor_.SetOwner(this);
  DEVOPENPARAMS params{kOpenParamsSize, RESTYPE_Media, index, index, &mediaMonitor_};
  CDev* dev = nullptr;
  bool noneFree = false;
  if (index == -2) {
    if (!trunk_.dev) {
      Errors().Set(Cse::InvalidArg, "Attempting to open compatible media with NULL trunk.\n");
      return;
    }
    if (!OvOpenCompatible(params, &dev, &noneFree, *trunk_.dev)) return;
    if (noneFree || !dev) {
      Errors().Set(CSE_ALREADYASSIGNED, "No free compatible media resources");
      return;
    }
  } else {
    if (!CDevMgr::Open(params, &dev, &noneFree)) return;
    if (noneFree || !dev) {
      Errors().Set(CSE_ALREADYASSIGNED, "Media resource assigned elsewhere");
      return;
    }
  }
  media_.dev = dev;
  // On failure ReachedIdle has already closed the device and cleared media_. It marks the device
  // assigned itself, so the flag can wait until the next line.
  if (!ReachedIdle(VoiceDevice::kMedia, Log().GetName())) return;
  media_.assigned = true;
  // Asked of the device, since after -2 the request does not name the resource that was opened.
  media_.channel = dev->GetResIndex();
  if (!trunk_.assigned || !autoRouteMedia_) return;
  // Needs both channel fields set, as it looks up the technologies by them.
  ListenBoth();
  // Media that could not be routed is given up. The error stays pending, so an AssignTrunk that
  // called this releases its trunk too.
  if (Errors().Pending()) UnassignMedia();
}

// Opens a trunk or media resource that fits the device named by res and index. Unlike AssignTrunk,
// it neither adds media, nor routes, nor switches incoming calls.
void CVoiceObj::AssignCompatible(int kind, RESTYPE res, int index) {
  if (!CheckAssignAllowed()) return;
  Assigning assigning(waits_);
  bool trunk = kind == VoiceDevice::kTrunk;
  VoiceDevice& device = trunk ? trunk_ : media_;
  // The old device goes before the search, so a search that fails leaves none assigned.
  if (trunk) UnassignTrunk();
  else UnassignMedia();
  CDev* other = nullptr;
  if (!CDevMgr::GetDevPtr(res, index, &other) || !other) return;
  RESTYPE type = trunk ? RESTYPE_Trunk : RESTYPE_Media;
  int count = 0;
  if (!CDevMgr::GetResDevCount(type, &count)) count = 0;
  // The two monitors differ in type; the cast to their base lets the conditional yield one
  // reference.
  CVoiceMonitor& monitor = trunk ? static_cast<CVoiceMonitor&>(trunkMonitor_) : mediaMonitor_;
  monitor.SetOwner(this);
  DEVOPENPARAMS params{kOpenParamsSize, type, 0, count, &monitor};
  CDev* dev = nullptr;
  bool noneFree = false;
  if (!OvOpenCompatible(params, &dev, &noneFree, *other)) return;
  if (noneFree || !dev) {
    Errors().Set(CSE_ALREADYASSIGNED, "No free compatible resources");
    return;
  }
  std::string saved = Log().GetName();
  // The index is known only after the opening, so the log is named from the device and not from
  // the request.
  if (trunk) NameLogForTrunk(dev->GetResIndex());
  device.dev = dev;
  if (!ReachedIdle(kind, saved)) return;
  device.assigned = true;
  device.channel = dev->GetResIndex();
}

// The wait for an opened device's first state change; a device that did not
// reach Idle (NetworkDown will do for a trunk) is closed again.
bool CVoiceObj::ReachedIdle(int kind, const std::string& savedName) {
  bool trunk = kind == VoiceDevice::kTrunk;
  VoiceDevice& device = trunk ? trunk_ : media_;
  const char* what = trunk ? "Trunk" : "Media";
  bool timedOut = false;
  waits_.WaitStateChange(device.signals, 0, &timedOut);
  // The closed signal is tested first because the device may already be deleted then; only an open
  // device is asked for its state. The state, not timedOut, decides the outcome.
  DEVSTATE state = device.signals.closed || !device.dev ? DEVSTATE_Closed : device.dev->GetState();
  if (state == DEVSTATE_Idle || (trunk && state == DEVSTATE_NetworkDown)) return true;
  if (state == DEVSTATE_Closed)
    Errors().Set(Cse::InvalidState, "Expected %s state change from Opening -> Idle.  State is now Closed", what);
  else
    Errors().Set(Cse::InvalidState, "Expected %s state change from Opening -> Idle.  State is now %s", what,
                 DevStateToStr(state));
  device.assigned = true;   // so that the unassignment closes it
  if (trunk) UnassignTrunk();
  else UnassignMedia();
  // Must follow the unassignment, which renames the log.
  Log().SetName(savedName.c_str());
  return false;
}

// Does nothing unless the assigned flag is set, so it may be called freely on a free trunk. Also
// clears the hangup marks, which belong to the call on the old trunk.
void CVoiceObj::UnassignTrunk() {
  if (!trunk_.assigned) return;
  if (trunk_.dev && !trunk_.signals.closed) {
    DEVSTATE state = trunk_.dev->GetState();
    // A trunk in one of these three states is closed directly; in another state, such as with a
    // call up, it is reset first.
    if (state != DEVSTATE_Idle && state != DEVSTATE_NetworkDown && state != DEVSTATE_Unavailable)
      waits_.ResetDevice(*trunk_.dev, VoiceDevice::kTrunk);
    CloseDevice(trunk_);
  }
  // Comes after CloseDevice, whose waits read the signals in this struct. Clears the pointer and
  // flag and puts the channel back to -1.
  trunk_ = VoiceDevice{};
  waits_.Reset();
  hangupError_ = deferredHangup_ = false;
  Log().SetName(InstanceLogName().c_str());
}

void CVoiceObj::UnassignMedia() {
  if (!media_.assigned) return;
  if (media_.dev && !media_.signals.closed) {
    // For media only Idle spares the reset, as it has none of the trunk's network states.
    if (media_.dev->GetState() != DEVSTATE_Idle) waits_.ResetDevice(*media_.dev, VoiceDevice::kMedia);
    CloseDevice(media_);
  }
  media_ = VoiceDevice{};
  waits_.Reset();
  Log().SetName(InstanceLogName().c_str());
}

// Waits until the device reported Closed: the device layer deletes it then,
// and the monitor it calls may go with this object.
void CVoiceObj::CloseDevice(VoiceDevice& device) {
  // If the close is refused there is no Closed report to wait for.
  if (!CDevMgr::Close(*device.dev)) return;
  bool timedOut = false;
  // In the usual course the first wait sees Closing, the second Closed, and the loop ends after
  // two of its four turns.
  for (int i = 0; i < kCloseStateChanges && !device.signals.closed; ++i)
    waits_.WaitStateChange(device.signals, 0, &timedOut);
}

// The trunk hears the media and the media hears the trunk.
void CVoiceObj::ListenBoth() {
  // Each direction looks up the other side's technology, starts the listen and waits if the answer
  // is pending. The second starts only after the first has succeeded. Errors are left pending for
  // AssignMedia to find.
  TECHTYPE tech = TECHTYPE_Undefined;
  int techIndex = -1;
  bool pending = false;
  if (!CDevMgr::ResToTech(RESTYPE_Media, media_.channel, &tech, &techIndex)) return;
  if (!trunk_.dev->ListenTo(tech, techIndex, &pending)) return;
  if (pending && !waits_.WaitOperationComplete(trunk_.signals, "Trunk Operation Complete error")) return;
  if (!CDevMgr::ResToTech(RESTYPE_Trunk, trunk_.channel, &tech, &techIndex)) return;
  if (!media_.dev->ListenTo(tech, techIndex, &pending)) return;
  if (pending) waits_.WaitOperationComplete(media_.signals, "Media Operation Complete error");
}
