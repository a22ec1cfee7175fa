// The MSI stations' telephones for tests and tools.
#include "sim/msi_scenario.h"

#include "board/access.h"
#include "msi/msi_board.h"

namespace simboard {
namespace {

// Finds the station and runs f on its board while the Access object a is alive. Both failures give
// a non-empty message, which GetStationState relies on.
template <class F>
std::string OnStation(const std::string& station, F f) {
  Access a;
  int number = 0;
  MsiBoard* b = a.board.Msi(station, &number);
  // MsiBoard::Owns gives 0 for the board's own name, so a name like msiB1 is refused along with an
  // unknown one.
  if (!b || number == 0) return "no station " + station;
  return f(*b, number);
}

}  // namespace

std::string StationOffHook(const std::string& station) {
  return OnStation(station, [](MsiBoard& b, int n) { return b.OffHook(n); });
}

std::string StationOnHook(const std::string& station) {
  return OnStation(station, [](MsiBoard& b, int n) { return b.OnHook(n); });
}

std::string StationFlash(const std::string& station) {
  return OnStation(station, [](MsiBoard& b, int n) { return b.Flash(n); });
}

bool GetStationState(const std::string& station, StationState* state) {
  // The fields are copied inside the lambda, before OnStation lets go of its Access. An empty
  // string means success; on failure *state is left as it was.
  const std::string why = OnStation(station, [&](MsiBoard& b, int n) {
    const MsiBoard::Station& s = *b.StationAt(n);
    *state = StationState{s.offHook, s.ringing, s.battery, s.messageWaiting, s.volume, s.txSlot, s.ListenSlot(),
                          s.rings};
    return std::string();
  });
  return why.empty();
}

}  // namespace simboard
