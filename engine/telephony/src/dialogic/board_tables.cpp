/*
 * Keeps the single set of board tables and the helpers that look up, stop, close and drop what is
 * in them. A lookup turns a global voice line number into a board and a channel by walking the
 * voice boards in order. Shutdown takes two steps: duStopSys closes the devices and marks their
 * handles -1, then du_free_boards drops the entries; the other way round, the handles would be
 * lost before they could be closed. Returned pointers point into the vectors, so they must not be
 * kept past a clear or resize.
 */
#include "board_tables.h"

#include "board2_builtins.h"

#include "du_call.h"
#include "du_trace.h"
#include "engine/log.h"
#include "vendor/dcb.h"
#include "vendor/fax.h"
#include "vendor/gc.h"
#include "vendor/isdn.h"
#include "vendor/msi.h"
#include "vendor/t1e1.h"
#include "vendor/voice.h"

namespace {

constexpr int kNoBoards = -37, kBoardOutOfRange = -12, kTalkerEntries = 32;

// Board and time-slot handles of one board both come through here, so they get the same close
// function. A station board is closed as a digital one when msiAsDigital is set.
void close_digital(const BoardTables& b, int type, int handle) {
  switch (type) {
    case kDtiMsi: b.msiAsDigital ? dt_close(handle) : ms_close(handle); break;
    case kDtiIsdn: cc_Close(handle); break;
    case kDtiDcb: dcb_close(handle); break;
    case kDtiGlobalCall: gc_Close(handle); break;
    default: dt_close(handle); break;
  }
}

}  // namespace

BoardTables& board_tables() {
  static BoardTables tables;
  return tables;
}

namespace {

// The board holding global voice channel 'line' and the channel's index on
// it; none after the lookup's message.
struct ChannelAt {
  DxBoard* board = nullptr;
  std::size_t index = 0;
};

ChannelAt find_channel(const char* who, int line) {
  BoardTables& b = board_tables();
  int total = 0;
  for (const DxBoard& board : b.voice) total += static_cast<int>(board.channels.size());
  if (line < 1 || line > total) {
    log_printf("%s(%d):  Channel out-of-range\n", who, line);
    return {};
  }
  int first = 1;
  for (DxBoard& board : b.voice) {
    int n = static_cast<int>(board.channels.size());
    if (line < first + n) return {&board, static_cast<std::size_t>(line - first)};
    first += n;
  }
  log_printf("%s(%d):  Internal error\n", who, line);
  return {};
}

}  // namespace

DxChannel* duGetDxChanPtr(int line) {
  ChannelAt at = find_channel("duGetDxChanPtr", line);
  if (!at.board) return nullptr;
  DxChannel& c = at.board->channels[at.index];
  // A line in range whose channel is not open gives null without a log message; duGetDxChanNum
  // still returns a number for it.
  return c.handle == -1 ? nullptr : &c;
}

int duGetDxChanNum(int line) {
  ChannelAt at = find_channel("duGetDxChanNum", line);
  return at.board ? static_cast<int>(at.index) + 1 : -1;
}

DxBoard* duGetDxBrdPtr(int line) {
  ChannelAt at = find_channel("duGetDxBrdPtr", line);
  return at.board && at.board->handle != -1 ? at.board : nullptr;
}

int du_dx_board_count() { return static_cast<int>(board_tables().voice.size()); }

int du_dx_board_chans(int board) {
  const BoardTables& b = board_tables();
  int count = du_dx_board_count();
  if (count == 0) return kNoBoards;
  if (board < 1 || board > count) {
    log_printf("Board %d out of range (1-%d)\n", board, count);
    return kBoardOutOfRange;
  }
  return static_cast<int>(b.voice[static_cast<std::size_t>(board - 1)].channels.size());
}

// The completion that would have resumed the task is not to find it.
void fx_stop_task_channel(const TaskContext* t) {
  for (FxBoard& f : board_tables().fax)
    for (FxChannel& c : f.channels)
      if (c.waitingTask == t) {
        c.waitingTask = nullptr;
        fx_stopch(c.handle, EV_ASYNC);
        return;
      }
}

// The hang-up resumes the task itself: here it only stops being a waiter.
void dcb_cancel_wait(const TaskContext* t) {
  for (DcbDig& d : board_tables().dcbDigs)
    if (d.waitingTask == t) {
      d.waitingTask = nullptr;
      return;
    }
}

int du_stopch(unsigned line) {
  int r = du_voice_call(line, [](DxChannel& c) { return dx_stopch(c.handle, EV_ASYNC); });
  du_trace(r, "stopch(%u)", line);
  return r;
}

int duStopSys() {
  BoardTables& b = board_tables();
  for (DtiBoard& d : b.digital) {
    // The handle is reset even if the close fails, so a second run closes nothing twice.
    if (d.handle != -1) close_digital(b, d.type, d.handle);
    d.handle = -1;
    for (int& slot : d.slots) {
      if (slot != -1) close_digital(b, d.type, slot);
      slot = -1;
    }
  }
  for (DxBoard& v : b.voice) {
    for (DxChannel& c : v.channels) {
      // A channel left open here keeps its handle, so duGetDxChanPtr still finds it, although its
      // board's handle is closed below.
      if (c.handle == -1 || (c.dm3 && c.fixedRouting)) continue;
      dx_stopch(c.handle, 0);
      dx_close(c.handle);
      c.handle = -1;
    }
    if (v.handle != -1) dx_close(v.handle);
    v.handle = -1;
  }
  // GlobalCall stops only after the loop above has closed its boards and slots through gc_Close.
  if (b.globalCallStarted) {
    gc_Stop();
    b.globalCallStarted = false;
  }
  return 0;
}

void du_free_boards() {
  BoardTables& b = board_tables();
  b.voice.clear();
  b.digital.clear();
  b.fax.clear();
}

// The voice library's file functions are bound before the first file builtin.
bool FileIoHackOnPymStart() {
  dx_fileerrno();
  return true;
}

// Starts again from 32 blank entries, whatever an earlier run left behind.
bool BiDcbOnPymStart() {
  DcbTalkers& t = board_tables().talkers;
  t.count = 0;
  t.list.assign(kTalkerEntries, DcbParty{});
  return true;
}

// The party table belongs to the board set-up and stays.
void BiDcbOnPymStop() {
  DcbTalkers& t = board_tables().talkers;
  t.count = 0;
  t.list.clear();
}

void BiFaxOnPymStop() {
  fax_stop();
  board_tables().faxFiles.clear();
}
