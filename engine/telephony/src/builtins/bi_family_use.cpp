// Family members that take and give back devices: Use, UseNoWait, UseNext,
// UseNextTech, UnUse, Close, and OrvelUnUseAll.
#include "bi_family.h"

#include "engine/builtins.h"
#include "engine/task.h"
#include "telephony/pymdev.h"
#include "telephony/pymdevmgr.h"
#include "telephony/pymdevmonitor.h"
#include "telephony/pymtask.h"
#include "telephony/rm_builtin.h"
#include "telephony/rm_engine.h"
#include "velim/dev.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"

namespace {

// A successful take: the open's completion resumes the task with "1"
// instead of running the Use builtin again.
void took(bool ok) {
  CPymTask* rec = nullptr;
  // Left alone on failure, since no open was started that could resume the task.
  if (ok && get_pym_task(g_cur_task_nr, &rec)) rec->ClearWaiting();
  bi_ret_bool(ok);
}

void use_body(bool wait) {
  const RESTYPE type = cur_family_type();
  // An explicit index asks for that very device; without one get_task_dev settles which device the
  // task gets.
  if (g_call.argc > 0) return took(use_dev(type, bi_int(0, 0), wait));
  bool pending = false;
  took(get_task_dev(type, &pending, true, wait, true));
}

}  // namespace

void bi_fam_use() { use_body(true); }

void bi_fam_use_nowait() { use_body(false); }

void bi_fam_use_next() {
  const RESTYPE type = cur_family_type();
  const bool report = bi_int(0, 1) != 0;
  int index = -1;
  bool found = false;
  // A false return means the search itself failed. Finding nothing free is a success with 'found'
  // false, and then the task goes on to get_task_dev.
  if (!find_free_dev(type, &index, &found, TECHTYPE_Undefined)) return bi_ret_bool(false);
  if (found) return took(use_dev(type, index, true));
  bool pending = false;
  took(get_task_dev(type, &pending, report, true, false));
}

void bi_fam_use_next_tech() {
  const RESTYPE type = cur_family_type();
  TECHTYPE tech = TECHTYPE_Undefined;
  if (!parse_techtype(bi_arg_ansi(0).c_str(), &tech)) return bi_ret_bool(false);
  RESTYPE techRes = RESTYPE_Undefined;
  int first = 0;
  // Index 0 of the technology gives both its resource type and the resource index where its
  // devices begin.
  if (!CDevMgr::TechToRes(tech, 0, &techRes, &first)) return bi_ret_bool(false);
  // A technology of another family is refused, as its indexes would name unrelated devices of this
  // type.
  if (techRes != type) {
    bi_error("The TechType '%s' is ResType '%s'. It must by ResType '%s'.", StripPrefix(TechTypeToStr(tech)),
             res_type_name(techRes), res_type_name(type));
    return bi_ret_bool(false);
  }
  int index = -1;
  bool found = false;
  if (!find_free_dev(type, &index, &found, tech)) return bi_ret_bool(false);
  if (found) return took(use_dev(type, index, true));
  int count = 0;
  if (!CDevMgr::GetTechDevCount(tech, &count)) return bi_ret_bool(false);
  // With nothing free, the task waits for the technology's whole run of consecutive indexes: first
  // 8 and count 4 give 8 to 11.
  took(open_dev_range_wait(type, first, first + count - 1));
}

void bi_fam_unuse() {
  const RESTYPE type = cur_family_type();
  // The current task number goes along with the index, so the manager knows who is giving the
  // device back.
  if (g_call.argc > 0) return bi_ret_bool(CPymDevMgr::UnUsePymDev(type, bi_int(0, 0), g_cur_task_nr));
  bi_ret_bool(unuse_task_dev(type));
}

void bi_orvel_unuse_all() { bi_ret_bool(task_unuse_all(g_cur_task_nr)); }

void bi_fam_close() {
  const RESTYPE type = cur_family_type();
  CDev* dev = nullptr;
  if (!task_current_cdev(g_cur_task_nr, type, &dev) || !CDevMgr::Close(*dev)) return bi_ret_bool(false);
  // A close that was accepted is always treated as pending, so the task waits for its completion.
  bi_ret_bool(wait_dev_pending(type, true));
}
