// Registration of the generic members for the six family prefixes.
#include <string>

#include "bi_family.h"
#include "telephony/rm_builtin.h"

namespace {

struct Member {
  const char* name;
  void (*fn)();
};

const Member kMembers[] = {
    {"Use", bi_fam_use},
    {"UseNoWait", bi_fam_use_nowait},
    {"UseNext", bi_fam_use_next},
    {"UseNextTech", bi_fam_use_next_tech},
    {"UnUse", bi_fam_unuse},
    {"Close", bi_fam_close},
    {"GetIndex", bi_fam_get_index},
    {"GetTech", bi_fam_get_tech},
    {"GetTechIndex", bi_fam_get_tech_index},
    {"GetState", bi_fam_get_state},
    {"GetOwnerTask", bi_fam_get_owner_task},
    {"GetCount", bi_fam_get_count},
    {"GetBool", bi_fam_get_bool},
    {"GetInt", bi_fam_get_int},
    {"GetString", bi_fam_get_string},
    {"GetBin", bi_fam_get_bin},
    {"SetBool", bi_fam_set_bool},
    {"SetInt", bi_fam_set_int},
    {"SetString", bi_fam_set_string},
    {"SetBin", bi_fam_set_bin},
    {"Reset", bi_fam_reset},
    {"Abort", bi_fam_abort},
    {"ListenTo", bi_fam_listen_to},
    {"Unlisten", bi_fam_unlisten},
    {"Wait", bi_fam_wait},
    {"EnableAsync", bi_fam_enable_async},
    {"DisableAsync", bi_fam_disable_async},
    {"WaitStateChange", bi_fam_wait_state_change},
};

const char* const kPrefixes[] = {"Trunk", "Media", "Fax", "Vr", "Tts", "Conf"};

// Conferences are not routed by listening.
bool has_member(const std::string& prefix, const std::string& member) {
  return prefix != "Conf" || (member != "ListenTo" && member != "Unlisten");
}

}  // namespace

bool RegisterFamilyBuiltins() {
  bool ok = rm_register("OrvelUnUseAll", bi_orvel_unuse_all);
  for (const char* prefix : kPrefixes)
    for (const Member& m : kMembers)
      if (has_member(prefix, m.name)) ok = rm_register((std::string(prefix) + m.name).c_str(), m.fn) && ok;
  return ok;
}
