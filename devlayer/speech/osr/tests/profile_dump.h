// The profile entries of one technology as text, a line per entry: its path
// by names and its value. Shared by the recogniser scanners' tests.
#pragma once
#include <fstream>
#include <string>

#include "velim/enum_names.h"
#include "velim/profile.h"

namespace scantest {

struct ProfileDump {
  static inline std::string* out = nullptr;
  static inline TECHTYPE tech = TECHTYPE_Undefined;

  static void Entry(CProfile& profile, int* const path, int depth) {
    constexpr int kIndexBit = static_cast<int>(0x80000000u);
    if (depth < 2 || (path[1] & ~kIndexBit) != tech) return;
    std::string line;
    for (int i = 0; i < depth; ++i) {
      if (i) line += "\\";
      if (path[i] & kIndexBit) line += std::to_string(path[i] & ~kIndexBit);
      else line += StripPrefix(RegIdToStr(static_cast<REGID>(path[i])));
    }
    const int id = path[depth - 1];
    REGTYPE type = REGTYPE_Undefined;
    profile.Cd(path, depth - 1);
    profile.GetType(id, &type);
    if (type == REGTYPE_Int) {
      int v = 0;
      profile.GetInt(id, &v);
      line += " = " + std::to_string(v);
    } else if (type == REGTYPE_Str) {
      char text[512] = {};
      int needed = 0;
      profile.GetStr(id, text, sizeof text, &needed);
      line += " = \"" + std::string(text) + "\"";
    } else if (type == REGTYPE_Bool) {
      bool v = false;
      profile.GetBool(id, &v);
      line += v ? " = true" : " = false";
    }
    *out += line + "\n";
  }

  // Every entry of 'technology' in 'profile'.
  static std::string Of(CProfile& profile, TECHTYPE technology) {
    std::string text;
    out = &text;
    tech = technology;
    profile.Traverse(&Entry);
    out = nullptr;
    return text;
  }
};

// Voice channels, with barge-in where the text has a 1.
inline bool Channels(CTechProfile& profile, const std::string& bargeIn) {
  if (!profile.SetTechInt(TECHTYPE_R4DxMedia, REGID_DevCount, static_cast<int>(bargeIn.size()))) return false;
  for (size_t i = 0; i < bargeIn.size(); ++i)
    if (!profile.SetDevBool(TECHTYPE_R4DxMedia, static_cast<int>(i), REGID_R4DxSupportsBargeIn, bargeIn[i] == '1'))
      return false;
  return true;
}

// A directory in which every simulated engine library is an empty file the
// loader refuses: put first on the library path, the engines are missing.
inline std::string RefusingDirectory(const std::string& dir) {
  for (const char* file : {"libswirec.so", "libswiep.so", "libdsspsa08r.so", "libdsvdq02r.so", "libaltdm.so",
                           "libaltcc.so", "libaltprompt.so", "libaltrecord.so"})
    std::ofstream(dir + "/" + file).flush();
  return dir;
}

}  // namespace scantest
