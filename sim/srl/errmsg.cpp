// Error texts of the simulated devices ("No error" until a scenario sets one).
#include <map>
#include <mutex>
#include <string>

#include "sim/voice_scenario.h"
#include "vendor/srl.h"

namespace {
std::mutex g_lock;
std::map<long, std::string> g_texts;
}  // namespace

extern "C" {
const char* ATDV_ERRMSGP(long dev) {
  std::lock_guard guard(g_lock);
  auto it = g_texts.find(dev);
  return it == g_texts.end() ? "No error" : it->second.c_str();
}

void simsrl_set_errmsg(long dev, const char* text) {
  std::lock_guard guard(g_lock);
  g_texts[dev] = text ? text : "";
}
}
