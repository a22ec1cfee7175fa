/*
 * Turns service state numbers and bit masks into text through three constant tables. States are
 * matched by equality, while types and accepted controls share one helper that walks a table and
 * joins the names of the set bits. Values a table lacks come out in hex.
 */
#include "service_names.h"

#include "platform/text.h"

#include <utility>

namespace {

struct Name {
  DWORD value;
  const char* name;
};

constexpr Name kStates[] = {{1, "Stopped"},    {2, "Starting"}, {3, "Stopping"}, {4, "Running"},
                            {5, "Continuing"}, {6, "Pausing"},  {7, "Paused"}};
constexpr Name kTypes[] = {{0x1, "KERNEL_DRIVER"},     {0x2, "FILE_SYSTEM_DRIVER"},  {0x4, "ADAPTER"},
                           {0x8, "RECOGNIZER_DRIVER"}, {0x10, "WIN32_OWN_PROCESS"}, {0x20, "WIN32_SHARE_PROCESS"},
                           {0x100, "INTERACTIVE_PROCESS"}};
constexpr Name kControls[] = {
    {0x1, "STOP"}, {0x2, "PAUSE_CONTINUE"}, {0x4, "SHUTDOWN"}, {0x8, "PARAMCHANGE"}, {0x10, "NETBINDCHANGE"}};

template <std::size_t N>
std::string Bits(DWORD value, const Name (&table)[N]) {
  std::string out;
  for (const Name& n : table)
    if (value & n.value) {
      out += std::string(n.name) + " | ";
      // Clearing each named bit leaves only the unnamed ones for the hex part: 0x1011 over kTypes
      // leaves 0x1000.
      value &= ~n.value;
    }
  if (value) out += plat::Format("0x%lx | ", static_cast<unsigned long>(value));
  // Each part ends in a three-character separator, so the last one is cut; zero gives an empty
  // string.
  return out.empty() ? out : out.substr(0, out.size() - 3);
}

}  // namespace

std::string ServiceStateToStr(DWORD state) {
  for (const Name& n : kStates)
    if (n.value == state) return n.name;
  return plat::Format("Unknown state 0x%lx", static_cast<unsigned long>(state));
}

std::string ServiceTypeToStr(DWORD type) { return Bits(type, kTypes); }
std::string ControlsAcceptedToStr(DWORD controls) { return Bits(controls, kControls); }
