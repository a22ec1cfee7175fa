// A DCB conferencing board: DSP devices ("dcbB<b>D<d>") each carrying
// conferences of time-slot members within its resource count; each member
// gets its own listen slot (returned in chan_attr's place), a monitor slot
// carries the whole conference. Digits a member sends come as DCBEV_DIGIT
// on the DSP's handles while the conference's digit mask lets them.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "board/inventory.h"
#include "conf/mixer.h"
#include "vendor/dcb.h"

namespace simboard {

class Board;

class DcbBoard {
 public:
  DcbBoard(Board& board, int number, const BoardSpec& spec);
  ~DcbBoard();
  // Whether 'name' is this board ("dcbB<n>", *dsp = 0) or one of its DSPs.
  bool Owns(std::string_view name, int* dsp) const;
  const std::string& Name() const { return name_; }
  int Dsps() const { return spec_.dsps; }

  int Establish(int dsp, long h, MS_CDT* cdt, int count, int attributes, int* confId);
  int Delete(long h, int confId);
  int Add(long h, int confId, MS_CDT* cdt);
  int Remove(long h, int confId, const MS_CDT* cdt);
  int SetMember(long h, int confId, const MS_CDT* cdt);
  int GetMember(long h, int confId, MS_CDT* cdt);
  int List(long h, int confId, int* count, MS_CDT* cdt, bool talkersOnly);
  int Monitor(long h, int confId, long* slot, bool on);
  int DigitMask(long h, int confId, unsigned short mask, int action, unsigned short* current);
  int FreeResources(int dsp) const;
  int SetParm(long h, int param, const void* value);
  int GetParm(long h, int param, void* value);

 private:
  struct Member {
    MS_CDT cdt;
    std::unique_ptr<MixerSlot> out;
  };
  struct Conference {
    int id;
    int dsp;
    int attributes;
    std::vector<Member> members;
    unsigned short digitMask = 0;
    std::unique_ptr<MixerSlot> monitor;
    std::set<int> talking;  // chan_num of members who speak
  };
  Conference* Find(long h, int confId);
  Member* FindMember(Conference& c, const MS_CDT& cdt);
  bool Join(long h, Conference& c, MS_CDT* cdt);
  void Leave(Member& m);
  void UpdateMixer(Conference& c);
  int Fail(long h, long code, const char* text);

  Board& board_;
  int number_;
  std::string name_;
  BoardSpec spec_;
  std::map<int, std::unique_ptr<Conference>> conferences_;
  std::map<int, int32_t> parms_;
  int nextId_ = 1;
};

}  // namespace simboard
