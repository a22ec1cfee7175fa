// The simulated board: the chassis of the inventory with its voice
// channels, lines, fax resources and conference boards, the SC bus between
// them, the device handles, and the clock that drives them. One lock (the
// board's) guards all of it; a ticker thread advances simulated time in
// 10 ms ticks, scaled against real time by the time scale, and runs the
// timed actions that fall due. A caller waiting for the lock gets its turn
// within the tick, between two endpoints (LockTurns).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "board/devices.h"
#include "board/feeder.h"
#include "board/inventory.h"
#include "bus/scbus.h"

namespace simboard {

class VoiceChannel;
class FarEnd;
class CnfBoard;
class DcbBoard;
class MsiBoard;

using BoardLock = std::unique_lock<std::recursive_mutex>;

struct VoiceBoardInfo {
  int number = 0;    // dxxxB<number>
  int physical = 0;  // [Board<physical>] of the inventory
  bool digital = false;
  bool dm3 = false;  // reports the DM3 family
  bool peb = false;  // on a PEB bus: no SC bus transmit slot to report
  int d42Type = 0;   // the channel type of a D/42 station board, 0 for none
  std::vector<VoiceChannel*> channels;
  std::string name;                 // dxxxB<number>
  std::vector<std::string> names;
  std::vector<char*> namePointers;  // ATDX_CHNAMES, ended by a null
  std::map<unsigned long, long> parameters;
};

// A board whose channels are call-control line devices: a digital span
// (dtiB<n>), a BRI station (briS<n>), an IP board (iptB<n>) or an SS7 trunk
// (dkB<n>), numbered per kind.
struct DtiBoardInfo {
  int number = 0;  // dtiB<number>
  int physical = 0;
  std::vector<FarEnd*> slots;
  BoardKind kind = BoardKind::Digital;
  std::string name;        // dtiB1, briS1, iptB1, dkB1
  bool mediaPath = false;  // ip: opened through ipmB<number> only
};

class Board {
 public:
  static Board& Get();
  // The board lock; callers hold it across every use of the board.
  static std::recursive_mutex& Mutex();
  // Runs 'hook' once the board exists (what starts with the board: its control socket).
  static void OnCreate(void (*hook)(Board&));
  // Stops the clock for good (at exit).
  void Halt();

  // Rebuilds the chassis: every handle closes, every call ends.
  void Configure(const Inventory& inventory);
  // Back to the start with the same inventory; also empties the event queue.
  void Reset();
  const Inventory& inventory() const { return inventory_; }
  const Settings& settings() const { return inventory_.settings; }
  // Why the inventory file could not be used (empty when it could).
  const std::string& LoadError() const { return loadError_; }

  // Simulated time in milliseconds since the board started.
  int64_t Now() const { return now_; }
  double Scale() const { return inventory_.settings.timeScale; }
  void SetScale(double scale);
  // Runs 'action' (with the lock held) 'delayMs' of simulated time from now.
  uint64_t After(int64_t delayMs, std::function<void()> action);
  void Cancel(uint64_t id);
  // Waits (releasing the lock) until 'done' holds; false when 'timeoutMs'
  // of simulated time pass first (-1: no limit).
  bool WaitFor(BoardLock& lock, const std::function<bool()>& done, int64_t timeoutMs = -1);
  // Wakes the waiters of WaitFor after a change.
  void Notify() { changed_.notify_all(); }
  // The longest the clock held the board lock at a stretch, and the longest
  // a caller waited for it, since the last ResetHoldTime, in real milliseconds.
  double LongestHoldMs() const { return longestHoldUs_ / 1000.0; }
  double LongestWaitMs() const;
  void ResetHoldTime();

  // Feeds filled outside the board lock until they are dropped.
  void AddFeed(std::shared_ptr<Feed> feed) { feeder_.Add(std::move(feed)); }
  void DropFeed(const Feed* feed) { feeder_.Drop(feed); }

  Devices& devices() { return devices_; }
  ScBus& bus() { return bus_; }

  VoiceChannel* Channel(std::string_view name);
  int VoiceBoardCount() const { return static_cast<int>(voiceBoards_.size()); }
  VoiceBoardInfo* VoiceBoard(int number);
  int LineCount() const { return static_cast<int>(lines_.size()); }
  FarEnd* Line(int number);
  int DtiBoardCount() const { return static_cast<int>(dtiBoards_.size()); }
  DtiBoardInfo* DtiBoard(int number);
  // A channel of any board with call-control line devices, by its name.
  FarEnd* DtiSlot(std::string_view name);
  // BRI stations, IP boards and SS7 trunks, each kind numbered from 1.
  int CallBoardCount(BoardKind kind) const;
  DtiBoardInfo* CallBoard(BoardKind kind, int number);
  // Every board whose channels are call-control line devices.
  std::vector<DtiBoardInfo*> LineBoards();
  CnfBoard* Cnf(std::string_view name);
  DcbBoard* Dcb(std::string_view name, int* dsp);
  // The MSI board of 'name' ("msiB1"; *station = 0) or of one of its stations.
  MsiBoard* Msi(std::string_view name, int* station);
  // sr_getboardcnt: boards of a device class ("Voice", "Fax", "DTI", "DCB", "CNF", "MSI", "ai").
  int BoardCount(std::string_view deviceClass) const;
  std::string FaxOutbox() const;

 private:
  Board();
  void Build();
  void Teardown();
  void Run();
  void RunDue();
  void StepTick(BoardLock& lock);
  // Lets the callers waiting for the lock in (between ticks, and where a
  // tick may pause); true when it let go.
  bool LetCallersIn(BoardLock& lock);
  void RecordHold();

  mutable std::recursive_mutex* mutex_;
  std::condition_variable_any changed_;
  std::condition_variable_any tickerCv_;
  Inventory inventory_;
  std::string loadError_;
  Devices devices_;
  ScBus bus_;
  std::vector<std::unique_ptr<VoiceChannel>> channels_;
  std::vector<std::unique_ptr<FarEnd>> lines_;
  std::vector<VoiceBoardInfo> voiceBoards_;
  std::vector<DtiBoardInfo> dtiBoards_;
  std::vector<DtiBoardInfo> callBoards_;
  std::vector<std::unique_ptr<CnfBoard>> cnfBoards_;
  std::vector<std::unique_ptr<DcbBoard>> dcbBoards_;
  std::vector<std::unique_ptr<MsiBoard>> msiBoards_;
  std::map<std::string, VoiceChannel*, std::less<>> channelByName_;
  Feeder feeder_;

  struct Timed {
    uint64_t id;
    std::function<void()> action;
  };
  using Timers = std::multimap<int64_t, Timed>;
  Timers timers_;
  std::unordered_map<uint64_t, Timers::iterator> timerById_;  // cancelling finds its timer at once
  uint64_t nextTimer_ = 1;
  std::chrono::steady_clock::time_point heldSince_;
  int64_t longestHoldUs_ = 0;
  int64_t now_ = 0;
  std::chrono::steady_clock::time_point realBase_;
  int64_t simBase_ = 0;
  std::minstd_rand jitterRandom_{1};
  bool stop_ = false;
  std::thread ticker_;
};

}  // namespace simboard
