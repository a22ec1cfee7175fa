// Conference builtins that change the conference: create, destroy, add and
// remove parties. A party is one of the task's own current devices.
#include "engine/builtins.h"
#include "engine/task.h"
#include "platform/text.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmonitor.h"
#include "telephony/pymtask.h"
#include "telephony/rm_engine.h"
#include "velim/confdev.h"
#include "bi_conf.h"

namespace {

// Runs the script's conference commands on the conference device the task holds. Adding a party
// can take up to three runs of the same builtin: one creates a conference that is still idle, the
// next adds the party, the last makes the party listen. SetWaiting asks for the rerun and the step
// number in the task record tells the runs apart, so both must be undone when a start fails. The
// other commands finish in one pass through rm_command.
constexpr int kDefaultCreateParam = 3;

// The attribute list of ConfAddParty: empty or "L" (listen only).
bool parse_attributes(bool* listenOnly) {
  const std::u16string attrs = bi_arg(3);
  *listenOnly = attrs == u"L";
  // The match is exact: "L" gives listen only, an empty list a full party, and "l" or "LL" is
  // logged and refused.
  if (attrs.empty() || *listenOnly) return true;
  log_errorf("ConfAddParty() \"%s\" is not a valid attribute list.", plat::U16ToUtf8(attrs).c_str());
  return false;
}

// Step 2 of an add: the party device listens to the conference.
void listen_to_conf(CPymDev& conf, RESTYPE partyType, CDev& party) {
  bool pending = false;
  const bool ok = party.ListenTo(conf.Dev()->GetTechType(), conf.Dev()->GetTechIndex(), &pending);
  // The wait is on the party's type, not on RESTYPE_Conf, because the listen is an operation of
  // the party device.
  if (ok && pending) return rm_ret_bool(conf, wait_dev(partyType, -1, true, false));
  rm_ret_bool(conf, ok);
}

// Step 1: the party is added; another conference technology than R4CnfConf
// runs the builtin again when the add completes, for the listen.
void add_party(CPymDev& conf, CPymTask& rec, CDev& party, bool listenOnly) {
  CONFPARTYPARAMS params{};
  params.eTechType = party.GetTechType();
  params.iTechIndex = party.GetTechIndex();
  params.bListenOnly = listenOnly;
  const bool listenStep = conf.Dev()->GetTechType() != TECHTYPE_R4CnfConf;
  // Both marks are set before the add starts, so they are in place when wait_dev suspends the
  // task.
  if (listenStep) {
    rec.SetWaiting();
    rec.SetAddPartyStep(2);
  }
  const bool ok = conf_of(conf).AddParty(params) && wait_dev(RESTYPE_Conf, -1, true, false);
  if (!ok) {
    // Without this the next ConfAddParty would find step 2 and listen without adding anything.
    rec.ResetAddPartyStep();
    if (listenStep) rec.ClearWaiting();
  }
  rm_ret_bool(conf, ok);
}

void bi_add_party() {
  CPymDev* conf = rm_take(RESTYPE_Conf);
  if (!conf) return;
  if (!conf->CheckIdle()) return bi_ret_bool(false);
  RESTYPE partyType = RESTYPE_Trunk;
  bool listenOnly = false;
  CPymTask* rec = nullptr;
  if ((g_call.argc > 2 && !parse_restype(bi_arg_ansi(2).c_str(), &partyType)) ||
      !parse_attributes(&listenOnly) || !get_pym_task(g_cur_task_nr, &rec))
    return bi_ret_bool(false);
  // An idle device has no conference yet. The rerun after the create finds another state and goes
  // on to the party.
  if (conf->Dev()->GetState() == DEVSTATE_Idle) {
    rec->SetWaiting();
    const bool ok = conf_of(*conf).CreateConf(rm_arg_int(0, kDefaultCreateParam),
                                              rm_arg_int(1, kDefaultCreateParam)) &&
                    wait_dev(RESTYPE_Conf, -1, true, false);
    if (!ok) rec->ClearWaiting();
    return rm_ret_bool(*conf, ok);
  }
  CDev* party = nullptr;
  if (!task_current_cdev(g_cur_task_nr, partyType, &party)) return rm_ret_bool(*conf, false);
  // The step is cleared before the listen, so a later call starts with an add again.
  if (rec->GetAddPartyStep() == 2) {
    rec->ResetAddPartyStep();
    return listen_to_conf(*conf, partyType, *party);
  }
  add_party(*conf, *rec, *party, listenOnly);
}

void bi_remove_party() {
  rm_command(RESTYPE_Conf, [](CPymDev& conf, CDev&) {
    RESTYPE partyType = RESTYPE_Trunk;
    CDev* party = nullptr;
    if ((g_call.argc > 0 && !parse_restype(bi_arg_ansi(0).c_str(), &partyType)) ||
        !task_current_cdev(g_cur_task_nr, partyType, &party))
      return RmStep::Fail;
    return rm_step(conf_of(conf).RemoveParty(party->GetTechType(), party->GetTechIndex()));
  });
}

// Missing parameters count as 0 here, while the create inside ConfAddParty uses 3 for each.
void bi_create() {
  rm_command(RESTYPE_Conf, [](CPymDev& conf, CDev&) {
    return rm_step(conf_of(conf).CreateConf(rm_arg_int(0, 0), rm_arg_int(1, 0)));
  });
}

void bi_destroy() {
  rm_command(RESTYPE_Conf, [](CPymDev& conf, CDev&) { return rm_step(conf_of(conf).DestroyConf()); });
}

void bi_remove_all() {
  rm_command(RESTYPE_Conf,
             [](CPymDev& conf, CDev&) { return rm_step(conf_of(conf).RemoveAllParties()); });
}

}  // namespace

// The cast is unchecked: pass only an element of type RESTYPE_Conf that has a device.
CConfDev& conf_of(CPymDev& elem) { return *static_cast<CConfDev*>(elem.Dev()); }

void RegisterConfBuiltins() {
  bi_register({
      {Builtin::ConfAddParty, bi_add_party},
      {Builtin::ConfRemoveParty, bi_remove_party},
      {Builtin::ConfCreate, bi_create},
      {Builtin::ConfDestroy, bi_destroy},
      {Builtin::ConfRemoveAllParties, bi_remove_all},
  });
  register_conf_queries();
}
