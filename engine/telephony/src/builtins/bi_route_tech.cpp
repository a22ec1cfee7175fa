// Translations between resource and technology numbering, and the installed
// technologies of a resource type. None of them touches a device.
#include <string>

#include "engine/builtins.h"
#include "telephony/rm_builtin.h"
#include "telephony/rm_engine.h"
#include "velim/devmgr.h"
#include "velim/enum_names.h"
#include "bi_route.h"

namespace {

// Answers questions about device numbering from CDevMgr's tables. Each builtin parses its type
// argument, makes its look-up and turns a failure into a fixed answer: the Undefined type where a
// type is asked for, -1 where an index or a count is. ret_tech and ret_res format the types, and
// walk_technologies serves both the count of installed technologies and the look-up of one by
// position.
bool arg_restype(int k, RESTYPE* type) { return parse_restype(bi_arg_ansi(k).c_str(), type); }
bool arg_techtype(int k, TECHTYPE* tech) { return parse_techtype(bi_arg_ansi(k).c_str(), tech); }

// A type's name without its prefix, or its number when 'numeric'.
void ret_tech(TECHTYPE tech, bool numeric) {
  if (numeric) return bi_ret_int(tech);
  bi_ret_utf8(StripPrefix(TechTypeToStr(tech)));
}

void ret_res(RESTYPE res, bool numeric) {
  if (numeric) return bi_ret_int(res);
  bi_ret_utf8(StripPrefix(ResTypeToStr(res)));
}

bool flag_is_one(int k) { return bi_int(k, 0) == 1; }

void bi_res_to_tech_type() {
  RESTYPE res;
  TECHTYPE tech = TECHTYPE_Undefined;
  int techIndex = 0;
  // The parse runs first, so an unknown type name never reaches the look-up. The reset keeps a
  // value left by a failed look-up out of the result.
  if (!arg_restype(0, &res) || !CDevMgr::ResToTech(res, bi_int(1, 0), &tech, &techIndex))
    tech = TECHTYPE_Undefined;
  ret_tech(tech, flag_is_one(2));
}

void bi_tech_to_res_type() {
  TECHTYPE tech;
  RESTYPE res = RESTYPE_Undefined;
  int resIndex = 0;
  // No index is given, so the technology's device 0 decides the resource type for the whole
  // technology.
  if (!arg_techtype(0, &tech) || !CDevMgr::TechToRes(tech, 0, &res, &resIndex))
    res = RESTYPE_Undefined;
  // The numeric flag counts only when exactly two arguments were passed; otherwise the name is
  // returned.
  ret_res(res, g_call.argc == 2 && flag_is_one(1));
}

void bi_res_to_tech_index() {
  RESTYPE res;
  TECHTYPE tech;
  int techIndex = -1;
  // A missing index argument means device 0.
  if (!arg_restype(0, &res) || !CDevMgr::ResToTech(res, bi_int(1, 0), &tech, &techIndex))
    techIndex = -1;
  bi_ret_int(techIndex);
}

void bi_tech_to_res_index() {
  TECHTYPE tech;
  RESTYPE res;
  int resIndex = -1;
  if (!arg_techtype(0, &tech) || !CDevMgr::TechToRes(tech, bi_int(1, 0), &res, &resIndex))
    resIndex = -1;
  bi_ret_int(resIndex);
}

// Walks the type's devices in index order; each change of technology is the
// next installed technology. Stops after 'wanted' changes (0: walk all).
// False when a look-up fails.
bool walk_technologies(RESTYPE res, int wanted, int* changes, TECHTYPE* last) {
  int count = 0;
  if (!CDevMgr::GetResDevCount(res, &count)) return false;
  TECHTYPE previous = TECHTYPE_Undefined;
  *changes = 0;
  // The limit is tested before each look-up, so devices beyond the wanted change are not queried
  // and cannot fail the walk.
  for (int i = 0; i < count && (wanted == 0 || *changes < wanted); ++i) {
    TECHTYPE tech;
    int techIndex;
    if (!CDevMgr::ResToTech(res, i, &tech, &techIndex)) return false;
    // Only neighbours are compared: devices of technologies A, A, B give 2 changes, and A, B, A
    // give 3. The last technology is written only on a change, so with no devices the caller's own
    // value stays.
    if (tech != previous) {
      ++*changes;
      *last = tech;
    }
    previous = tech;
  }
  return true;
}

void bi_installed_types_count() {
  RESTYPE res;
  int changes = 0;
  TECHTYPE last;
  if (!arg_restype(0, &res) || !walk_technologies(res, 0, &changes, &last)) return bi_ret_int(-1);
  bi_ret_int(changes);
}

void bi_installed_types() {
  RESTYPE res;
  int changes = 0;
  TECHTYPE last = TECHTYPE_Undefined;
  const int wanted = bi_int(1, 0);
  // Positions start at 1, and 0 must be refused here because the walk takes it as no limit. With
  // two technologies and a wanted position of 3, the walk ends at 2 changes and the answer is
  // Undefined.
  if (wanted < 1 || !arg_restype(0, &res) || !walk_technologies(res, wanted, &changes, &last) ||
      changes < wanted)
    last = TECHTYPE_Undefined;
  ret_tech(last, false);
}

void bi_installed_channels() {
  TECHTYPE tech;
  int count = -1;
  if (!arg_techtype(0, &tech) || !CDevMgr::GetTechDevCount(tech, &count)) count = -1;
  bi_ret_int(count);
}

void bi_installed_first_channel() {
  TECHTYPE tech;
  RESTYPE res;
  int resIndex = -1;
  // The resource index of the technology's device 0 is the first channel number.
  if (!arg_techtype(0, &tech) || !CDevMgr::TechToRes(tech, 0, &res, &resIndex)) resIndex = -1;
  bi_ret_int(resIndex);
}

}  // namespace

void register_tech_builtins() {
  bi_register({
      {Builtin::OrvelResTypeToTechType, bi_res_to_tech_type},
      {Builtin::OrvelResIndexToTechIndex, bi_res_to_tech_index},
      {Builtin::OrvelTechTypeToResType, bi_tech_to_res_type},
      {Builtin::OrvelTechIndexToResIndex, bi_tech_to_res_index},
      {Builtin::GetInstalledTechnologyTypesCount, bi_installed_types_count},
      {Builtin::GetInstalledTechnologyTypes, bi_installed_types},
      {Builtin::GetInstalledTechnologyChannels, bi_installed_channels},
      {Builtin::GetInstalledTechnologyFirstChannelNumer, bi_installed_first_channel},
  });
}
