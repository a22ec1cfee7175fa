// The driver adapter's board tables: voice boards and channels, digital
// boards with their time slots, fax boards, and the module tables of the
// conference-board, GlobalCall, fax and prompt-slot builtins. They start
// empty; a step that sets the boards up fills them. Engine thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/task.h"

struct DxChannel {
  int handle = -1;
  bool dm3 = false;
  bool fixedRouting = false;   // a DM3 channel whose routing is fixed: left open at stop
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
  std::vector<int> slots;   // time-slot handles, -1 when not open
};

struct FxChannel {
  int handle = -1;
  int voiceChannel = 0;   // the paired voice channel, from 0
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

struct BoardTables {
  std::vector<DxBoard> voice;
  std::vector<DtiBoard> digital;   // board 1 first
  std::vector<FxBoard> fax;
  bool globalCallStarted = false;
  bool msiAsDigital = false;
  std::vector<DcbDig> dcbDigs;
  // GlobalCall boards and lines, fax channels' open files, and the prompt
  // slots of the prompt-slot builtins, as their modules fill them.
  std::vector<long> gcBoards, gcLines;
  std::vector<int> faxFiles;
  std::vector<std::u16string> promptSlotDirs, phraseWords;
};
BoardTables& board_tables();

// The voice channel of a line (1 .. voice channel total), or none.
DxChannel* duGetDxChanPtr(int line);
// Stops the voice channel of the line: 0, or the adapter's code 9 when the
// line has no open channel.
int du_stopch(unsigned line);
// Closes every open device of the tables; always 0.
int duStopSys();
void du_free_boards();

bool FileIoHackOnPymStart();
bool BiDcbOnPymStart();
bool BiDtiOnPymStart();
bool BiGcOnPymStart();
void BiDcbOnPymStop();
void BiGcOnPymStop();
void BiFaxOnPymStop();
void PrParOnPymStop();
