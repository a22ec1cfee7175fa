// Conference queries: the party list read back by number, type and index.
// None of them is kept as the element's pending result.
#include "engine/builtins.h"
#include "telephony/pymdev.h"
#include "telephony/rm_engine.h"
#include "velim/confdev.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "bi_conf.h"

namespace {

struct Party {
  RESTYPE type = RESTYPE_Undefined;
  int index = -1;
};

// The conference element, idle when 'idle'; null ends the builtin with the
// failure value of 'kind'.
CPymDev* conf_elem(RmKind kind, bool idle) {
  CPymDev* elem = rm_take(RESTYPE_Conf, kind);
  if (elem && idle && !elem->CheckIdle()) {
    rm_fail(kind);
    return nullptr;
  }
  return elem;
}

bool party_at(CPymDev& conf, int n, Party* party) {
  CONFPARTYPARAMS params{};
  return conf_of(conf).GetPartyParams(n, &params) &&
         CDevMgr::TechToRes(params.eTechType, params.iTechIndex, &party->type, &party->index);
}

// The number of the party that is device type:index; -1 when none.
int find_party(CPymDev& conf, RESTYPE type, int index) {
  int count = 0, p1 = 0, p2 = 0;
  if (!conf_of(conf).GetPartyCount(&count, &p1, &p2)) return -1;
  for (int n = 0; n < count; ++n) {
    Party party;
    if (!party_at(conf, n, &party)) return -1;
    if (party.type == type && party.index == index) return n;
  }
  return -1;
}

void bi_party_count() {
  CPymDev* conf = conf_elem(RmKind::Int, true);
  int count = 0, p1 = 0, p2 = 0;
  if (conf) bi_ret_int(conf_of(*conf).GetPartyCount(&count, &p1, &p2) ? count : -1);
}

void bi_party_res_type() {
  CPymDev* conf = conf_elem(RmKind::Str, true);
  if (!conf) return;
  Party party;
  if (!party_at(*conf, rm_arg_int(0, 0), &party)) party.type = RESTYPE_Undefined;
  bi_ret_ansi(StripPrefix(ResTypeToStr(party.type)));
}

void bi_party_res_index() {
  CPymDev* conf = conf_elem(RmKind::Int, false);
  if (!conf) return;
  Party party;
  bi_ret_int(party_at(*conf, rm_arg_int(0, 0), &party) ? party.index : -1);
}

// ConfGetPartyIndex (type, index).
void bi_party_index() {
  CPymDev* conf = conf_elem(RmKind::Int, false);
  RESTYPE type = RESTYPE_Undefined;
  if (!conf) return;
  if (!parse_restype(bi_arg_ansi(0).c_str(), &type) || !conf->CheckIdle()) return bi_ret_int(-1);
  bi_ret_int(find_party(*conf, type, rm_arg_int(1, -1)));
}

// ConfIsPartyMember (index, type): the arguments in the other order.
void bi_is_member() {
  CPymDev* conf = conf_elem(RmKind::Bool, false);
  RESTYPE type = RESTYPE_Undefined;
  if (!conf) return;
  if (!parse_restype(bi_arg_ansi(1).c_str(), &type) || !conf->CheckIdle()) return bi_ret_bool(false);
  bi_ret_bool(find_party(*conf, type, rm_arg_int(0, -1)) >= 0);
}

}  // namespace

void register_conf_queries() {
  bi_register({
      {Builtin::ConfGetPartyCount, bi_party_count},
      {Builtin::ConfGetPartyResType, bi_party_res_type},
      {Builtin::ConfGetPartyResIndex, bi_party_res_index},
      {Builtin::ConfGetPartyIndex, bi_party_index},
      {Builtin::ConfIsPartyMember, bi_is_member},
  });
}
