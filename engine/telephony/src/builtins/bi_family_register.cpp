// Registration of the generic members for the six family prefixes.
#include "bi_family.h"
#include "engine/builtins.h"
#include "telephony/rm_builtin.h"

// The members every family has, named by the family's prefix F.
#define QEL_FAMILY_MEMBERS(F)                             \
  {Builtin::F##Use, bi_fam_use},                          \
  {Builtin::F##UseNoWait, bi_fam_use_nowait},             \
  {Builtin::F##UseNext, bi_fam_use_next},                 \
  {Builtin::F##UseNextTech, bi_fam_use_next_tech},        \
  {Builtin::F##UnUse, bi_fam_unuse},                      \
  {Builtin::F##Close, bi_fam_close},                      \
  {Builtin::F##GetIndex, bi_fam_get_index},               \
  {Builtin::F##GetTech, bi_fam_get_tech},                 \
  {Builtin::F##GetTechIndex, bi_fam_get_tech_index},      \
  {Builtin::F##GetState, bi_fam_get_state},               \
  {Builtin::F##GetOwnerTask, bi_fam_get_owner_task},      \
  {Builtin::F##GetCount, bi_fam_get_count},               \
  {Builtin::F##GetBool, bi_fam_get_bool},                 \
  {Builtin::F##GetInt, bi_fam_get_int},                   \
  {Builtin::F##GetString, bi_fam_get_string},             \
  {Builtin::F##GetBin, bi_fam_get_bin},                   \
  {Builtin::F##SetBool, bi_fam_set_bool},                 \
  {Builtin::F##SetInt, bi_fam_set_int},                   \
  {Builtin::F##SetString, bi_fam_set_string},             \
  {Builtin::F##SetBin, bi_fam_set_bin},                   \
  {Builtin::F##Reset, bi_fam_reset},                      \
  {Builtin::F##Abort, bi_fam_abort},                      \
  {Builtin::F##Wait, bi_fam_wait},                        \
  {Builtin::F##EnableAsync, bi_fam_enable_async},         \
  {Builtin::F##DisableAsync, bi_fam_disable_async},       \
  {Builtin::F##WaitStateChange, bi_fam_wait_state_change}

// The members of the families routed by listening (all but conferences).
#define QEL_ROUTED_MEMBERS(F)               \
  {Builtin::F##ListenTo, bi_fam_listen_to}, \
  {Builtin::F##Unlisten, bi_fam_unlisten}

// Binds the builtin names of all six device families to one shared set of handlers. The macros
// paste the prefix onto each member name, so Trunk yields TrunkUse, TrunkClose and so on, and a
// handler learns its family only at run time from the name it was called by. A member added to a
// macro therefore needs a Builtin enumerator for every family that uses the macro, and its handler
// must work for each of those types.
void RegisterFamilyBuiltins() {
  // The list holds 167 entries: 26 shared members for six families, two routing members for five,
  // and OrvelUnUseAll. The macros end without a comma, so each use must be followed by one.
  bi_register({
      {Builtin::OrvelUnUseAll, bi_orvel_unuse_all},
      QEL_FAMILY_MEMBERS(Trunk), QEL_ROUTED_MEMBERS(Trunk),
      QEL_FAMILY_MEMBERS(Media), QEL_ROUTED_MEMBERS(Media),
      QEL_FAMILY_MEMBERS(Fax), QEL_ROUTED_MEMBERS(Fax),
      QEL_FAMILY_MEMBERS(Vr), QEL_ROUTED_MEMBERS(Vr),
      QEL_FAMILY_MEMBERS(Tts), QEL_ROUTED_MEMBERS(Tts),
      QEL_FAMILY_MEMBERS(Conf),
  });
}
