// The driver adapter's board tables: voice boards and channels, digital
// boards with their time slots, fax boards, and the module tables of the
// conference-board, GlobalCall, fax and prompt-slot builtins. They start
// empty; a step that sets the boards up fills them. Engine thread only.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/task.h"
#include "vendor/voice.h"

constexpr std::size_t kIottEntries = 32, kCsbBytes = 32;

struct DxChannel {
  int handle = -1;
  bool dm3 = false;
  bool fixedRouting = false;  // a DM3 channel whose routing is fixed: left open at stop
  // What the running operation started with, kept until its completion.
  std::array<std::uint8_t, kCsbBytes> csb{};  // the status block scripts read
  DX_CAP cap{};
  std::array<DX_IOTT, kIottEntries> iott{};
  DX_XPB xpb{};
  DV_DIGIT digits{};          // what a digit collection fills
  char* digitDest = nullptr;  // where the collected digits go at its end
  bool typedDest = false;     // digitDest holds 64 digits then 64 types
};

struct DxBoard {
  int handle = -1;
  std::vector<DxChannel> channels;
};

// Board types whose close function differs from the T1/E1 board's.
enum DtiBoardType : int { kDtiRouted = 3, kDtiMsi = 5, kDtiIsdn = 10, kDtiDcb = 11, kDtiGlobalCall = 12 };

struct DtiBoard {
  int handle = -1;
  int type = 0;
  std::string name;
  std::vector<int> slots;  // time-slot handles, -1 when not open
};

struct FxChannel {
  int handle = -1;
  int voiceChannel = 0;  // the paired voice channel, from 0
  TaskContext* waitingTask = nullptr;
};

struct FxBoard {
  int handle = -1;
  std::vector<FxChannel> channels;
};

// A conference party that collects digits; key -1 marks a free entry.
struct DcbDig {
  TaskContext* waitingTask = nullptr;
  int board = 0;
  int key = -1;
  int count = 0;
  int value = 0;
  int state = 0;
  std::u16string digits;
};

// A conference party as the board reports it: its transmit slot, the
// selector and its attribute.
struct DcbParty {
  int slot = 0, selector = 0, attribute = 0;
};

struct DcbTalkers {
  std::uint16_t count = 0;
  std::vector<DcbParty> list;  // 32 entries while the conference builtins run
};

struct BoardTables {
  std::vector<DxBoard> voice;
  std::vector<DtiBoard> digital;  // board 1 first
  std::vector<FxBoard> fax;
  bool globalCallStarted = false;
  bool msiAsDigital = false;
  std::vector<DcbDig> dcbDigs;  // empty: none allocated (no conference board)
  DcbTalkers talkers;
  // Fax channels' open files, as their module fills them.
  std::vector<int> faxFiles;
};
BoardTables& board_tables();

// The voice channel of a line (1 .. voice channel total), or none; its
// number on its board, or -1; its board, or none.
DxChannel* duGetDxChanPtr(int line);
int duGetDxChanNum(int line);
DxBoard* duGetDxBrdPtr(int line);
// Number of voice boards; channels of voice board 'board' (from 1), -37
// without boards, -12 for a board out of range.
int du_dx_board_count();
int du_dx_board_chans(int board);
// Stops the voice channel of the line: 0, or the adapter's code 9 when the
// line has no open channel.
int du_stopch(unsigned line);
// Closes every open device of the tables; always 0.
int duStopSys();
void du_free_boards();

// Opens the chassis into the tables when [R4] Enable is on and the voice
// library is present; false after the start-up error.
bool du_start_boards();
// A hang-up reaches a task: the fax channel it waits on is stopped; it
// leaves the conference digit wait it sleeps in.
void fx_stop_task_channel(const TaskContext* t);
void dcb_cancel_wait(const TaskContext* t);
// ... and no digital board, time slot or station keeps it as its waiter.
void dti_cancel_wait(const TaskContext* t);

bool FileIoHackOnPymStart();
bool BiDcbOnPymStart();
void BiDcbOnPymStop();
void BiFaxOnPymStop();
