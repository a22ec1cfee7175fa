// A conferencing board reached through the CNF functions: conferences and
// parties opened on the board (their handles come back in the board's
// events too), parties added to conferences, and parties joined to other
// devices with the device-management connection. Requests complete with
// events on the conference or board handle; a failed one with its event
// | 0x100 and the handle's last error.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/inventory.h"
#include "conf/mixer.h"
#include "vendor/cnf.h"

namespace simboard {

class Board;

class CnfBoard {
 public:
  struct Conference;
  struct Party : MixerSlot {
    std::string name;
    long handle = -1;
    Conference* conference = nullptr;
  };
  struct Conference {
    std::string name;
    long handle = -1;
    std::vector<Party*> parties;
    std::set<uint32_t> notifications;
    std::map<uint32_t, uint32_t> attributes;
    std::set<Party*> talking;
  };

  CnfBoard(Board& board, int number, const BoardSpec& spec);
  ~CnfBoard();
  const std::string& Name() const { return name_; }

  long OpenBoard(bool withEvent);
  int Close(long h);
  long OpenConference(long board, const char* name);
  long OpenParty(long board, const char* name);
  int CloseConference(long h);
  int CloseParty(long h);
  int AddParty(long conf, const CNF_PARTY_INFO* info, bool add);
  int DeviceCount(long board);
  int ListParties(long conf, bool talkersOnly);
  int SwitchEvents(long dev, const CNF_EVENT_INFO* info, bool enable);
  int Attributes(long dev, CNF_ATTR_INFO* info, bool set);
  int DtmfControl(long board, CNF_DTMF_CONTROL_INFO* info, bool set);

  Conference* ConferenceOf(long h);
  Party* PartyOf(long h);
  int ConferenceCount() const { return static_cast<int>(conferences_.size()); }

 private:
  void PostList(long h, long event, const std::vector<int32_t>& handles);
  void Notify(Conference& c, long event, const void* data, size_t len);
  void UpdateMixer(Conference& c);
  int Fail(long h, uint32_t code, const char* text);

  Board& board_;
  std::string name_;
  BoardSpec spec_;
  std::vector<std::unique_ptr<Conference>> conferences_;
  std::vector<std::unique_ptr<Party>> parties_;
  CNF_DTMF_CONTROL_INFO dtmf_{};
  int nextConference_ = 1, nextParty_ = 1;
};

// The last CNF error of the calling thread (cnf_GetErrorInfo).
void CnfLastError(uint32_t* code, const char** text);

}  // namespace simboard
