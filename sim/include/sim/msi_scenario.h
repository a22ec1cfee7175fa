// The telephones on the MSI stations, as tests and tools drive them (part
// of libsimboard.so). Stations are named as the library names them
// ("msiB1C2"); each operation returns "" or the reason it was refused.
#pragma once
#include <string>
#include <vector>

namespace simboard {

struct StationState {
  bool offHook = false;
  bool ringing = false;
  bool battery = true;
  bool messageWaiting = false;
  int volume = 0;
  int transmitSlot = -1;
  int listenSlot = -1;
  // One text per ring the board started: "cadence=<n> cid=<caller-ID text>",
  // or "ziptone".
  std::vector<std::string> rings;
};

std::string StationOffHook(const std::string& station);
std::string StationOnHook(const std::string& station);
std::string StationFlash(const std::string& station);
// False for an unknown station.
bool GetStationState(const std::string& station, StationState* state);

}  // namespace simboard
