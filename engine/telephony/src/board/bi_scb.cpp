// The SC bus builtins: a device's transmit slot, listening to a slot and
// stopping, and connecting or disconnecting two devices. None waits.
#include "board_builtins.h"
#include "du_trace.h"
#include "du_voice.h"

namespace {

// Connects devices on the SC bus by passing script arguments to the adapter and returning its code
// negated. Reading a transmit slot and listening to one go through the same static g_ts and
// g_slot: a read has the adapter fill the slot, a listen stores it before the call. The device
// type is looked up in kTypes for these and for unlisten, while the route calls hand their types
// straight on.
constexpr long kBadType = -12;

struct BusType {
  int type;
  const char* name;  // in the trace lines
};
// A type without a row here is refused, so the table is the list of accepted types as well as of
// trace names. The kBusEcr row shares "dl_" and is told apart by the suffix from ecr(), as in
// dl_listenecr.
constexpr BusType kTypes[] = {{1, "dl_"}, {2, "ag_"}, {3, "dt_"}, {4, "fx_"}, {5, "ms_"}, {kBusEcr, "dl_"}};

const BusType* bus_type(long type) {
  for (const BusType& t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

const char* ecr(int type) { return type == kBusEcr ? "ecr" : ""; }

std::int32_t g_slot;
// Describes exactly one slot, held in g_slot.
SC_TSINFO g_ts{1, &g_slot};

}  // namespace

// The transmit slot of a device: the adapter's code, the slot in 'slot'.
int scb_xmit_slot(int device, int type, std::int32_t* slot) {
  const BusType* t = bus_type(type);
  if (!t) {
    bi_error("231 Invalid SC bus device type");
    // Returned and not set as a result, since C++ callers use this function too; bi_scb_getslot
    // negates it for the script.
    return kDuBadArgument;
  }
  g_ts.sc_numts = 1;
  int code = du_getxmitslot(type, device, &g_ts);
  sc_api_trace(code, "%sgetxmitslot%s(%u, &SC_TSINFO)", t->name, ecr(type), static_cast<unsigned>(device));
  *slot = g_slot;
  // The slot has been copied out whatever the code, so it means something only when the code is 0.
  return code;
}

namespace {

void bi_scb_getslot() {
  std::int32_t slot = 0;
  int code = scb_xmit_slot(static_cast<int>(arg_int(0)), static_cast<int>(arg_int(1)), &slot);
  // One number carries both outcomes: slot 130 gives 130, code 5 gives -5.
  bi_ret_int(code ? -code : slot);
}

void bi_scb_listen() {
  int device = static_cast<int>(arg_int(0)), type = static_cast<int>(arg_int(1));
  const BusType* t = bus_type(type);
  if (!t) {
    bi_error("231: Invalid SC bus device type");
    return bi_ret_int(kBadType);
  }
  // Must be stored before du_listen, which finds the slot to listen to through g_ts.
  g_slot = static_cast<std::int32_t>(arg_int(2));
  g_ts.sc_numts = 1;
  int code = du_listen(type, device, &g_ts);
  sc_api_trace(code, "%slisten%s(%u, &SC_TSINFO)", t->name, ecr(type), static_cast<unsigned>(device));
  bi_ret_int(-code);
}

void bi_scb_unlisten() {
  int device = static_cast<int>(arg_int(0)), type = static_cast<int>(arg_int(1));
  const BusType* t = bus_type(type);
  if (!t) {
    bi_error("231: Invalid SC bus device type");
    return bi_ret_int(kBadType);
  }
  int code = du_unlisten(type, device);
  sc_api_trace(code, "%sunlisten%s(%u)", t->name, ecr(type), static_cast<unsigned>(device));
  bi_ret_int(-code);
}

void route(bool connect) {
  int a = static_cast<int>(arg_int(0)), ta = static_cast<int>(arg_int(1));
  int b = static_cast<int>(arg_int(2)), tb = static_cast<int>(arg_int(3)), mode = static_cast<int>(arg_int(4));
  int code = connect ? du_sc_route(a, ta, b, tb, mode) : du_sc_unroute(a, ta, b, tb, mode);
  sc_api_trace(code, connect ? "nr_scroute(%u, %u, %u, %u, %u)" : "nr_scunroute(%u, %u, %u, %u, %u)",
               static_cast<unsigned>(a), static_cast<unsigned>(ta), static_cast<unsigned>(b), static_cast<unsigned>(tb),
               static_cast<unsigned>(mode));
  bi_ret_int(-code);
}

void bi_scb_route() { route(true); }
void bi_scb_unroute() { route(false); }

}  // namespace

void register_scb_builtins() {
  bi_register({{Builtin::scb_getslot, bi_scb_getslot},
               {Builtin::scb_listen, bi_scb_listen},
               {Builtin::scb_unlisten, bi_scb_unlisten},
               {Builtin::scb_route, bi_scb_route},
               {Builtin::scb_unroute, bi_scb_unroute}});
}
