// SC bus time slots of the board's devices: which slot a device transmits
// on, listening to a slot and stopping, and the two helpers that connect or
// disconnect a pair of devices; and the voice board type query.
#include "du_call.h"
#include "du_trace.h"
#include "engine/trace.h"
#include "vendor/fax.h"
#include "vendor/msi.h"
#include "vendor/t1e1.h"

namespace {

enum BusType { kBusVoice = 1, kBusFrontEnd = 2, kBusTimeSlot = 3, kBusFax = 4, kBusStation = 5 };
// Digital and station devices are numbered board times 256 plus slot, both counted from 1.
constexpr int kSlotsPerBoard = 256;
constexpr long kDtiSystemError = 11;

// What a lookup yields. A handle of -1 means not found, and 'voice' is set only for the types that
// are looked up as voice channels.
struct Device {
  int handle = -1;
  bool digital = false;  // a digital or MSI device: its errors number from 11
  DxChannel* voice = nullptr;
};

// The open handle of a device number of a type, or -1.
Device find(int type, int device) {
  switch (type) {
    case kBusVoice:
    case kBusFrontEnd:
    case kBusEcr: {
      // These three types are different sides of the same voice channel, so they share its number
      // and handle; the type later decides which library call is made.
      DxChannel* c = duGetDxChanPtr(device);
      return c ? Device{c->handle, false, c} : Device{};
    }
    case kBusFax: {
      // Fax channels are numbered from 1 straight across the boards: with two boards of four
      // channels, device 6 is the second channel of the second board. Zero or a number past the
      // last finds nothing.
      int n = 0;
      for (FxBoard& b : board_tables().fax)
        for (FxChannel& c : b.channels)
          if (++n == device) return {c.handle};
      return {};
    }
    case kBusTimeSlot:
    case kBusStation: {
      auto& digital = board_tables().digital;
      // Device 516 splits into board 2 and slot 4, which are elements 1 and 3 of the lists.
      int b = device / kSlotsPerBoard, t = device % kSlotsPerBoard;
      // A multiple of 256 leaves slot 0 and is refused, as are numbers below 256, which name no
      // board.
      if (b < 1 || b > static_cast<int>(digital.size()) || t < 1) return {};
      auto& slots = digital[static_cast<std::size_t>(b - 1)].slots;
      return t <= static_cast<int>(slots.size()) ? Device{slots[static_cast<std::size_t>(t - 1)], true} : Device{};
    }
    default: return {};
  }
}

// Has to run right after the failing call, because it reads the device's last error and, for a
// system error, the runtime's errno. The code that stands for a system error depends on the kind
// of device.
int failed(const Device& d) {
  long code = ATDV_LASTERR(d.handle);
  if (code == (d.digital ? kDtiSystemError : EDX_SYSTEM))
    log_printf("System error %d\n", errno_to_dos(plat::crt::LastErrno()));
  return udXlatDxErr(static_cast<int>(code));
}

const char* prefix(int type) {
  switch (type) {
    case kBusVoice: return "dx_";
    case kBusFrontEnd: return "ag_";
    case kBusTimeSlot: return "dt_";
    case kBusFax: return "fx_";
    case kBusStation: return "ms_";
    default: return "dx_";
  }
}

// The frame of the three slot operations: find the device, make the call, translate a failure,
// trace. The call runs only with an open handle, so the lambdas need not check it, and any
// non-zero return counts as a failure.
template <class Call>
int slot_call(int type, int device, const char* name, Call call) {
  Device d = find(type, device);
  int r = d.handle == -1 ? kDuNoChannel : call(d) != 0 ? failed(d) : 0;
  // The traced name is put together to match the library's function: type 1 with "listen" gives
  // dx_listen, and the ECR type gives dx_listenecr.
  du_trace(r, "%s%s%s(%d)", prefix(type), name, type == kBusEcr ? "ecr" : "", device);
  return r;
}

bool known(int type) { return type >= kBusVoice && type <= kBusStation; }

}  // namespace

int du_getxmitslot(int type, int device, SC_TSINFO* ts) {
  return slot_call(type, device, "getxmitslot", [&](const Device& d) {
    switch (type) {
      case kBusVoice: return dx_getxmitslot(d.handle, ts);
      case kBusFrontEnd: return ag_getxmitslot(d.handle, ts);
      case kBusTimeSlot: return dt_getxmitslot(d.handle, ts);
      case kBusFax: return fx_getxmitslot(d.handle, ts);
      case kBusStation: return ms_getxmitslot(d.handle, ts);
      // Only kBusEcr gets here: for an unknown type find() returns no handle and the call is not
      // made. The same holds for the defaults in the two functions below.
      default: return dx_getxmitslotecr(d.handle, ts);
    }
  });
}

int du_listen(int type, int device, SC_TSINFO* ts) {
  return slot_call(type, device, "listen", [&](const Device& d) {
    switch (type) {
      case kBusVoice:
        // A DM3 channel with fixed routing cannot be switched, so the request counts as done
        // without a library call, and callers need no special case.
        if (d.voice->dm3 && d.voice->fixedRouting) {
          if (trace_layer_on())
            log_printf("dx_listen not supported on fixed DM3 device %s, ignored\n", ATDV_NAMEP(d.handle));
          return 0;
        }
        return dx_listen(d.handle, ts);
      case kBusFrontEnd: return ag_listen(d.handle, ts);
      case kBusTimeSlot:
        // A slot number of -1 means there is nothing to listen to, so the device is disconnected
        // instead. The descriptor must hold at least one slot.
        if (ts->sc_tsarrayp[0] != -1) return dt_listen(d.handle, ts);
        if (trace_layer_on())
          log_printf("dt_listen %s to fixed DM3 voice device converted to dt_unlisten\n", ATDV_NAMEP(d.handle));
        return dt_unlisten(d.handle);
      case kBusFax: return fx_listen(d.handle, ts);
      case kBusStation: return ms_listen(d.handle, ts);
      default: return dx_listenecr(d.handle, ts);
    }
  });
}

int du_unlisten(int type, int device) {
  return slot_call(type, device, "unlisten", [&](const Device& d) {
    switch (type) {
      case kBusVoice: return dx_unlisten(d.handle);
      case kBusFrontEnd: return ag_unlisten(d.handle);
      case kBusTimeSlot: return dt_unlisten(d.handle);
      case kBusFax: return fx_unlisten(d.handle);
      case kBusStation: return ms_unlisten(d.handle);
      default: return dx_unlistenecr(d.handle);
    }
  });
}

int du_sc_route(int a, int typeA, int b, int typeB, int mode) {
  // ECR lies outside the range of known() and is refused here, although the single operations
  // accept it.
  if (!known(typeA) || !known(typeB)) return kDuBadArgument;
  // The descriptor points at this one slot word and both are shared by all calls, so two routes
  // must not run at the same time.
  static std::int32_t slot;
  static SC_TSINFO ts{1, &slot};
  ts.sc_numts = 1;
  // First b listens to a's slot; unless mode is 1, a then listens to b's. The second query
  // overwrites the shared slot, so the first listen has to come before it. An error in the second
  // half returns with the first direction still connected.
  if (int r = du_getxmitslot(typeA, a, &ts)) return r;
  if (int r = du_listen(typeB, b, &ts)) return r;
  if (mode == 1) return 0;
  if (int r = du_getxmitslot(typeB, b, &ts)) return r;
  return du_listen(typeA, a, &ts);
}

int du_sc_unroute(int a, int typeA, int b, int typeB, int mode) {
  if (!known(typeA) || !known(typeB)) return kDuBadArgument;
  // Takes down the same directions that du_sc_route sets up: b always, and a as well unless mode
  // is 1. If b fails, a is left as it is.
  if (int r = du_unlisten(typeB, b)) return r;
  return mode == 1 ? 0 : du_unlisten(typeA, a);
}

int du_dx_board_type(int board) {
  constexpr int kNoBoards = -37, kOutOfRange = -12, kNoChannels = -9;
  auto& voice = board_tables().voice;
  int count = static_cast<int>(voice.size());
  if (count == 0) return kNoBoards;
  if (board < 1 || board > count) {
    log_printf("Board %d out of range (1-%d)\n", board, count);
    return kOutOfRange;
  }
  const DxBoard& v = voice[static_cast<std::size_t>(board - 1)];
  if (v.channels.empty()) {
    log_printf("Cannot get channel info for board %d\n", board - 1);
    return kNoChannels;
  }
  CT_DEVINFO info{};
  // The information is asked of a channel device, and the first channel speaks for the whole
  // board.
  if (dx_getctinfo(v.channels[0].handle, &info) == -1) {
    log_printf("dx_getctinfo failed for board %d\n", board - 1);
    return kOutOfRange;
  }
  // The result is a set of bits. Bit 2 comes from the network type and bus mode; family 3 without
  // it returns 4 at once, with no look at the fax boards. Otherwise 1 is added when a fax board
  // shares the voice board's handle, so both together give 3.
  int bits = info.ct_nettype == 3 && info.ct_busmode == 1 ? 2 : 0;
  if (info.ct_devfamily == 3 && !(bits & 2)) return bits | 4;
  for (const FxBoard& f : board_tables().fax)
    if (f.handle == v.handle) return bits | 1;
  return bits;
}
