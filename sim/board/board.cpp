// The chassis, its clock and its ticker.
#include "board/board.h"

#include "board/lock_turns.h"

#include <algorithm>
#include <cstdio>

#include "conf/cnf_board.h"
#include "conf/dcb_board.h"
#include "gc/gc_board.h"
#include "msi/msi_board.h"
#include "line/analog_line.h"
#include "line/span_slot.h"
#include "platform/path.h"
#include "platform/thread_name.h"
#include "srl/event_queue.h"
#include "voice/channel.h"

namespace simboard {
namespace {

// Builds the chassis from an inventory and drives its simulated time, all under one recursive
// mutex. Build turns the board entries into channels, far ends and lookup tables; Configure and
// Reset run Teardown and Build back to back. The ticker thread in Run turns elapsed real time into
// a target and steps towards it, each tick running due timers before the bus. Other threads queue
// work with After or sleep in WaitFor. Pointers from the lookups are good only until the next
// Teardown.
const char* CallBoardPrefix(BoardKind kind) {
  switch (kind) {
    case BoardKind::Bri: return "briS";
    case BoardKind::Ip: return "iptB";
    case BoardKind::Ss7: return "dkB";
    default: return "dtiB";
  }
}

std::string Numbered(const char* prefix, int n, const char* middle = nullptr, int m = 0) {
  std::string s = prefix + std::to_string(n);
  if (middle) s += middle + std::to_string(m);
  return s;
}

}  // namespace

std::recursive_mutex& Board::Mutex() {
  static auto* mutex = new std::recursive_mutex;
  return *mutex;
}

namespace {
std::vector<void (*)(Board&)>& CreateHooks() {
  static auto* hooks = new std::vector<void (*)(Board&)>;
  return *hooks;
}
}  // namespace

void Board::OnCreate(void (*hook)(Board&)) { CreateHooks().push_back(hook); }

Board& Board::Get() {
  // Never destroyed: threads of other libraries may still use it at exit.
  static Board* board = [] {
    EventQueue::Get();
    auto* b = new Board;
    // The static board pointer is still being initialised here, so a hook must use the reference
    // it is given: calling Get would re-enter the initialisation. The ticker is already running.
    for (auto hook : CreateHooks()) hook(*b);
    return b;
  }();
  // Time stops before the event queue goes at exit.
  static struct Stopper {
    ~Stopper() { board->Halt(); }
  } stopper;
  return *board;
}

Board::Board() : mutex_(&Mutex()) {
  inventory_ = Inventory::Load(&loadError_);
  if (!loadError_.empty()) std::fprintf(stderr, "simulated board: %s; the board has no devices\n", loadError_.c_str());
  BoardLock lock(*mutex_);
  Build();
  realBase_ = std::chrono::steady_clock::now();
  ticker_ = std::thread([this] {
    plat::NameThisThread("simboard-clock");
    Run();
  });
}

void Board::Halt() {
  {
    BoardLock lock(*mutex_);
    stop_ = true;
    tickerCv_.notify_all();
  }
  // Joined with the lock let go: the ticker must take the mutex back to leave its wait and see
  // stop_. A caller that still held the lock would block here.
  if (ticker_.joinable()) ticker_.join();
  feeder_.Halt();
}

void Board::Configure(const Inventory& inventory) {
  BoardLock lock(*mutex_);
  Teardown();
  inventory_ = inventory;
  loadError_.clear();
  Build();
  SetScale(inventory_.settings.timeScale);
}

void Board::Reset() {
  BoardLock lock(*mutex_);
  Teardown();
  Build();
}

void Board::Build() {
  int voiceNo = 0, dtiNo = 0, lineNo = 0, cnfNo = 0, dcbNo = 0, msiNo = 0;
  voiceBoards_.reserve(inventory_.boards.size());  // the name lists point into them
  auto addChannel = [&](VoiceBoardInfo& vb, int c, std::unique_ptr<FarEnd> far) {
    far->txSlot = bus_.Allocate(far.get());
    auto ch = std::make_unique<VoiceChannel>(*this, Numbered("dxxxB", vb.number, "C", c), vb.number, c, far.get());
    ch->txSlot = bus_.Allocate(ch.get());
    far->SetChannel(ch.get());
    bus_.Listen(ch.get(), far->txSlot);
    bus_.Listen(far.get(), ch->txSlot);
    vb.channels.push_back(ch.get());
    vb.names.push_back(ch->Name());
    channelByName_[ch->Name()] = ch.get();
    channels_.push_back(std::move(ch));
    lines_.push_back(std::move(far));
  };
  for (size_t i = 0; i < inventory_.boards.size(); ++i) {
    const BoardSpec& spec = inventory_.boards[i];
    // Counts every inventory entry, while device numbers count per kind. With a conference, an
    // analog and a digital board in that order, the digital one is physical 3 but dxxxB2 and
    // dtiB1.
    int physical = static_cast<int>(i) + 1;
    if (spec.kind == BoardKind::Conference) {
      if (spec.style == ConfStyle::Cnf) cnfBoards_.push_back(std::make_unique<CnfBoard>(*this, ++cnfNo, spec));
      else dcbBoards_.push_back(std::make_unique<DcbBoard>(*this, ++dcbNo, spec));
      continue;
    }
    if (spec.kind == BoardKind::Msi) {
      msiBoards_.push_back(std::make_unique<MsiBoard>(*this, ++msiNo, spec));
      continue;
    }
    VoiceBoardInfo vb;
    vb.number = ++voiceNo;
    vb.name = Numbered("dxxxB", vb.number);
    vb.physical = physical;
    vb.digital = spec.kind != BoardKind::Analog;
    vb.dm3 = spec.dm3;
    vb.peb = spec.peb;
    vb.d42Type = spec.d42Type;
    DtiBoardInfo dti;
    if (vb.digital) {
      dti.kind = spec.kind;
      // Call boards are numbered by counting those of the same kind already in callBoards_, which
      // works because this one is added only after its channels are built.
      dti.number = spec.kind == BoardKind::Digital ? ++dtiNo : CallBoardCount(spec.kind) + 1;
      dti.physical = physical;
      dti.name = Numbered(CallBoardPrefix(spec.kind), dti.number);
      dti.mediaPath = spec.mediaPath;
    }
    for (int c = 1; c <= spec.channels; ++c) {
      std::unique_ptr<FarEnd> far;
      if (vb.digital) {
        // lineNo runs on across analog and digital boards, and addChannel appends in the same
        // order, so line n sits at lines_[n - 1], where Line looks for it.
        auto slot = std::make_unique<SpanSlot>(*this, ++lineNo, dti.name + "T" + std::to_string(c));
        dti.slots.push_back(slot.get());
        far = std::move(slot);
      } else {
        far = std::make_unique<AnalogLine>(*this, ++lineNo);
      }
      addChannel(vb, c, std::move(far));
      if (c <= spec.faxChannels) vb.channels.back()->AddFax();
      if (std::find(spec.cspChannels.begin(), spec.cspChannels.end(), c) != spec.cspChannels.end())
        vb.channels.back()->EnableCsp();
    }
    if (vb.digital) (spec.kind == BoardKind::Digital ? dtiBoards_ : callBoards_).push_back(std::move(dti));
    voiceBoards_.push_back(std::move(vb));
    // Taken only now that the strings are in their final place: a short string may keep its
    // characters inside itself, so copying or moving it would leave the pointer behind.
    for (std::string& n : voiceBoards_.back().names) voiceBoards_.back().namePointers.push_back(n.data());
    voiceBoards_.back().namePointers.push_back(nullptr);
  }
}

void Board::Teardown() {
  for (auto& ch : channels_) ch->Abandon();
  devices_.Reset();
  GcBoardsReset();
  timers_.clear();
  timerById_.clear();
  feeder_.Clear();
  cnfBoards_.clear();
  dcbBoards_.clear();
  msiBoards_.clear();
  channelByName_.clear();
  channels_.clear();
  lines_.clear();
  voiceBoards_.clear();
  dtiBoards_.clear();
  callBoards_.clear();
  bus_.Reset();
  Notify();
}

void Board::SetScale(double scale) {
  BoardLock lock(*mutex_);
  inventory_.settings.timeScale = scale;
  // Both bases move to the present, so the new scale counts only from here. Going from 1 to 2
  // after 10 s would otherwise put the target at 20 s and set off a 10 s burst.
  simBase_ = now_;
  realBase_ = std::chrono::steady_clock::now();
  tickerCv_.notify_all();
}

// Negative delays count as 0. A timer runs on the first tick at or past its time: at now_ 100 a
// delay of 25 falls due at 125 and runs at 130. Timers for the same moment run in the order added,
// and a delay of 0 set by a running action still runs in that tick.
uint64_t Board::After(int64_t delayMs, std::function<void()> action) {
  uint64_t id = nextTimer_++;
  timerById_[id] = timers_.emplace(now_ + std::max<int64_t>(0, delayMs), Timed{id, std::move(action)});
  tickerCv_.notify_all();
  return id;
}

// An id that has already run or been cancelled is not found and does nothing, so callers need not
// track whether a timer has fired.
void Board::Cancel(uint64_t id) {
  auto it = timerById_.find(id);
  if (it == timerById_.end()) return;
  timers_.erase(it->second);
  timerById_.erase(it);
}

namespace {
// A waiter woken by a change takes its turn at the lock like any caller.
struct TurnLock {
  BoardLock& held;
  void lock() { LockTurns::Take(held); }
  void unlock() { held.unlock(); }
};
}  // namespace

// The caller must hold the mutex exactly once, as the wait releases one level only and a second
// would shut the ticker out. The condition is tested before the deadline, so a timeout of 0 is a
// single check. The deadline is simulated time; the 50 ms are real time.
bool Board::WaitFor(BoardLock& lock, const std::function<bool()>& done, int64_t timeoutMs) {
  int64_t deadline = timeoutMs < 0 ? -1 : now_ + timeoutMs;
  TurnLock turn{lock};
  while (!done()) {
    if (deadline >= 0 && now_ >= deadline) return false;
    changed_.wait_for(turn, std::chrono::milliseconds(50));
  }
  return true;
}


VoiceChannel* Board::Channel(std::string_view name) {
  auto it = channelByName_.find(name);
  return it == channelByName_.end() ? nullptr : it->second;
}

VoiceBoardInfo* Board::VoiceBoard(int number) {
  return number >= 1 && number <= VoiceBoardCount() ? &voiceBoards_[number - 1] : nullptr;
}

FarEnd* Board::Line(int number) { return number >= 1 && number <= LineCount() ? lines_[number - 1].get() : nullptr; }

DtiBoardInfo* Board::DtiBoard(int number) {
  return number >= 1 && number <= DtiBoardCount() ? &dtiBoards_[number - 1] : nullptr;
}

FarEnd* Board::DtiSlot(std::string_view name) {
  for (DtiBoardInfo* b : LineBoards())
    for (FarEnd* s : b->slots)
      if (static_cast<SpanSlot*>(s)->Name() == name) return s;
  return nullptr;
}

int Board::CallBoardCount(BoardKind kind) const {
  return static_cast<int>(std::count_if(callBoards_.begin(), callBoards_.end(), [&](const DtiBoardInfo& b) { return b.kind == kind; }));
}

DtiBoardInfo* Board::CallBoard(BoardKind kind, int number) {
  for (DtiBoardInfo& b : callBoards_)
    if (b.kind == kind && b.number == number) return &b;
  return nullptr;
}

std::vector<DtiBoardInfo*> Board::LineBoards() {
  std::vector<DtiBoardInfo*> all;
  for (DtiBoardInfo& b : dtiBoards_) all.push_back(&b);
  for (DtiBoardInfo& b : callBoards_) all.push_back(&b);
  return all;
}

CnfBoard* Board::Cnf(std::string_view name) {
  for (auto& b : cnfBoards_)
    if (b->Name() == name) return b.get();
  return nullptr;
}

DcbBoard* Board::Dcb(std::string_view name, int* dsp) {
  for (auto& b : dcbBoards_)
    if (b->Owns(name, dsp)) return b.get();
  return nullptr;
}

MsiBoard* Board::Msi(std::string_view name, int* station) {
  for (auto& b : msiBoards_)
    if (b->Owns(name, station)) return b.get();
  return nullptr;
}

int Board::BoardCount(std::string_view cls) const {
  if (cls == "Voice") return VoiceBoardCount();
  // A BRI station counts as a digital interface board.
  if (cls == "DTI") return DtiBoardCount() + CallBoardCount(BoardKind::Bri);
  if (cls == "IPT") return CallBoardCount(BoardKind::Ip);
  if (cls == "DCB") return static_cast<int>(dcbBoards_.size());
  if (cls == "CNF") return static_cast<int>(cnfBoards_.size());
  if (cls == "Fax") {
    int n = 0;
    // The first channel stands for the board, since Build gives fax to channels 1 up to
    // faxChannels; a board without channels does not count.
    for (const VoiceBoardInfo& b : voiceBoards_) n += !b.channels.empty() && b.channels.front()->Fax();
    return n;
  }
  if (cls == "MSI") return static_cast<int>(msiBoards_.size());
  if (cls == "ai") return 0;
  return -1;
}

std::string Board::FaxOutbox() const {
  return settings().faxOutbox.empty() ? plat::JoinPath(plat::RuntimeDir(), "simfax") : settings().faxOutbox;
}

// Measures from heldSince_, so each place where the clock gets the lock back must set it again, or
// the time spent waiting would count as held.
void Board::RecordHold() {
  const auto held = std::chrono::steady_clock::now() - heldSince_;
  longestHoldUs_ = std::max<int64_t>(longestHoldUs_, std::chrono::duration_cast<std::chrono::microseconds>(held).count());
}

double Board::LongestWaitMs() const { return LockTurns::LongestWaitMs(); }

void Board::ResetHoldTime() {
  longestHoldUs_ = 0;
  LockTurns::ResetLongestWait();
}

// Letting go and taking the lock back at once would not let anyone in: a
// woken waiter comes too late for it, the later the idler the machine.
bool Board::LetCallersIn(BoardLock& lock) {
  if (!LockTurns::Waiting()) return false;
  RecordHold();
  LockTurns::Yield(lock);
  heldSince_ = std::chrono::steady_clock::now();
  return true;
}

void Board::RunDue() {
  // No call is let in before the tick is over: the actions due in one tick
  // run in their order with nothing from outside between them. Each may add
  // or cancel timers, so the first is looked up afresh every time.
  while (!timers_.empty() && timers_.begin()->first <= now_) {
    // Taken out of both tables before it runs: the action may then cancel its own id, add timers
    // or clear the tables without destroying the function being executed.
    auto node = timers_.extract(timers_.begin());
    timerById_.erase(node.mapped().id);
    node.mapped().action();
  }
}

// Time moves first, so the timed actions already see the new time, and the bus ticks only after
// they have run. Callers can enter during the bus part, so the board may change in the middle of
// it.
void Board::StepTick(BoardLock& lock) {
  now_ += kTickMs;
  RunDue();
  bus_.Tick(now_, [&] { return LetCallersIn(lock); });
}

void Board::Run() {
  BoardLock lock(*mutex_);
  heldSince_ = std::chrono::steady_clock::now();
  while (!stop_) {
    double scale = Scale();
    auto real = std::chrono::steady_clock::now() - realBase_;
    int64_t target = simBase_ + static_cast<int64_t>(std::chrono::duration<double, std::milli>(real).count() * scale);
    while (now_ + kTickMs <= target && !stop_) {
      if (bus_.Idle()) {
        // Nothing sounds: jump to the next timed action (or the target).
        int64_t next = timers_.empty() ? target : std::min(target, timers_.begin()->first);
        // Stops one tick short on the 10 ms grid, because StepTick adds that tick back. With now_
        // 0 and a timer at 57, now_ becomes 40, this step reaches 50 and the next one runs the
        // timer at 60.
        if (next > now_ + kTickMs) now_ = (next - kTickMs) / kTickMs * kTickMs;
      }
      StepTick(lock);
      // Waiters for a completion look again between the ticks of a burst.
      changed_.notify_all();
      LetCallersIn(lock);
    }
    changed_.notify_all();
    // The inverse of the target sum: the real moment of the next tick. With scale 2, simBase_ 1000
    // and now_ 1070 it is 80 / 2 = 40 ms after realBase_. Waking early does no harm, as the target
    // is worked out afresh.
    auto due = realBase_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double, std::milli>((now_ + kTickMs - simBase_) / Scale()));
    RecordHold();
    // A late clock catches up in a burst of ticks, as a loaded host's would.
    if (const int jitter = inventory_.settings.jitterMs; jitter > 0)
      due += std::chrono::milliseconds(std::uniform_int_distribution<int>(0, jitter)(jitterRandom_));
    tickerCv_.wait_until(lock, due);
    heldSince_ = std::chrono::steady_clock::now();
  }
}

}  // namespace simboard
