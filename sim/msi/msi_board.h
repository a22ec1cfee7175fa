// An MSI station board ("msiB<n>"): telephone stations ("msiB<n>C<s>") the
// board rings (with caller ID or a distinctive cadence), feeds with loop
// battery and watches for hook changes, and conferences of stations and
// bus time slots on the board's DSP resources. A station's hook changes
// come as signalling events on its handles while its event mask lets them;
// a ring ends with a ring event (answered, stopped or unanswered).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/inventory.h"
#include "conf/mixer.h"
#include "vendor/msi.h"

namespace simboard {

class Board;

// Events and their data words.
constexpr long MSEV_SIGNAL = 0x204D;
constexpr long MSEV_RING = 0x404D;
constexpr long MSEV_NORING = 0x404E;
constexpr unsigned short MSMM_OFFHOOK = 0x0011;
constexpr unsigned short MSMM_ONHOOK = 0x0110;
constexpr unsigned short MSMM_HOOKFLASH = 0x1000;
constexpr unsigned short MSMM_RNGOFFHK = 0x0004;
constexpr unsigned short MSMM_RNGSTOP = 0x0020;
constexpr unsigned short MSMM_TERM = 0x0001;
constexpr int MSEV_SIGMSK = 2;
constexpr int MSG_BATTERY = 67;
constexpr int MTF_RING = 138;

class MsiBoard {
 public:
  struct Station : Endpoint {
    int number = 0;
    std::string name;
    bool offHook = false;
    bool battery = true;
    bool ringing = false;
    bool messageWaiting = false;
    int ringsLeft = 0;
    unsigned short mask = 0;
    uint64_t ringTimer = 0;
    int volume = 0;
    std::vector<std::string> rings;  // one text per ring started: "cadence=<n> cid=<text>"
    std::map<int, int32_t> parms;
  };

  MsiBoard(Board& board, int number, const BoardSpec& spec);
  ~MsiBoard();
  // Whether 'name' is this board (*station = 0) or one of its stations.
  bool Owns(std::string_view name, int* station) const;
  const std::string& Name() const { return name_; }
  int StationCount() const { return static_cast<int>(stations_.size()); }
  Station* StationAt(int number);
  bool Dm3() const { return spec_.dm3; }
  int Resources() const { return spec_.resources; }

  int Ring(long h, Station& s, int rings, int cadence, const char* callerId);
  int StopRing(long h, Station& s, int function);
  int SetStationParm(long h, Station& s, int param, const void* value);
  int SetEventMask(long h, Station& s, int event, unsigned short mask, int action);
  int SetBoardParm(long h, int param, const void* value);
  int GetBoardParm(long h, int param, void* value);

  // The telephone's side.
  std::string OffHook(int station);
  std::string OnHook(int station);
  std::string Flash(int station);

  // Conferences of stations and bus time slots.
  int Establish(long h, MS_CDT* cdt, int count, int attributes, int* confId);
  int Delete(long h, int confId);
  int Add(long h, int confId, MS_CDT* cdt);
  int Remove(long h, int confId, const MS_CDT* cdt);
  int SetMember(long h, int confId, const MS_CDT* cdt);
  int FreeResources() const;

 private:
  struct Member {
    MS_CDT cdt;
    std::unique_ptr<MixerSlot> out;
  };
  struct Conference {
    int id;
    std::vector<Member> members;
  };
  void Signal(Station& s, unsigned short what);
  void RingEvent(Station& s, long type, unsigned short what);
  void RingCycle(Station& s);
  bool Join(long h, Conference& c, MS_CDT* cdt);
  void Leave(Member& m);
  int SaidSlot(const MS_CDT& cdt);
  Conference* Find(long h, int confId);
  void UpdateMixer(Conference& c);
  int Fail(long h, long code, const char* text);

  Board& board_;
  std::string name_;
  BoardSpec spec_;
  std::vector<std::unique_ptr<Station>> stations_;
  std::map<int, std::unique_ptr<Conference>> conferences_;
  std::map<int, std::vector<unsigned char>> boardParms_;
  int nextId_ = 1;
};

}  // namespace simboard
