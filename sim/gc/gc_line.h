// The call-control side of one GlobalCall line device: a time slot of a
// digital span opened as ":N_dtiB1T1:P_<protocol>". It is blocked or
// unblocked by the span's alarms, is offered the calls the scenario rings on
// its slot (ANI, DNIS in overlap parts), places calls whose outcome the
// slot's answer-next queue chooses, and answers each library request with
// the event the real library would send. Everything runs under the board
// lock; events go to the board's event queue.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gc/gc_line_extras.h"
#include "line/far_end.h"
#include "sim/gc_scenario.h"
#include "vendor/gc.h"

namespace simboard {

class Board;
class SpanSlot;

// What a call carries beyond its progress; cleared when the call ends.
struct GcCallData {
  std::string origination, destination, name;
  std::vector<uint8_t> elementsOut;  // set by gc_SetInfoElem: go with the next message
  std::vector<uint8_t> elementsIn;   // the network's last elements
  std::map<int, std::string> items;  // further call information the network gave
  enum class Hold { None, Asked, Held, RetrieveAsked } hold = Hold::None;
};

class GcLine {
 public:
  enum class Call { None, Offered, Accepted, Answered, Placing, Alerting, Connected, Disconnected, Dropped };

  GcLine(Board& board, SpanSlot& far, std::string name) : board_(board), far_(far), name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  long Handle() const { return handle_; }
  bool IsOpen() const { return handle_ >= 0; }

  // The library side.
  void Opened(long handle, void* usrattr);
  void Closed();
  void* UsrAttr() const { return usrattr_; }
  void SetUsrAttr(void* p) { usrattr_ = p; }
  bool Blocked() const { return blocked_; }
  long Crn() const { return crn_; }
  bool OwnsCrn(long crn) const { return crn != 0 && crn == crn_; }
  Call CallState() const { return call_; }
  int WaitCall();
  int ResetLineDev();
  int SetChanState(int state);
  int MakeCall(long* crn, const char* number);
  int AcceptCall();
  int AnswerCall();
  int DropCall(int cause);
  int ReleaseCall();
  int CallAck(unsigned long type, int count);
  // The digits of the current part not read yet (all of them the first time).
  std::string TakeDnis();
  const std::string& Ani() const { return ani_; }
  int HoldCall(bool hold);
  int Transfer(long event);
  int SetupTransfer(long* consultation);
  int Extension(unsigned char id, const GC_PARM_BLK* block);
  std::map<int, long>& Parms() { return parms_; }
  // Elements, messages, call information, billing and hold answers
  // (gc_line_info.cpp); each returns 0, -1 or the library's error.
  int SetInfoElem(const IE_BLK& block);
  int GetInfoElem(IE_BLK* out) const;
  int SendMessage(int type, const IE_BLK* block);
  int SetCallingNum(const char* number);
  int CallProgress(int indicator);
  int GetCallInfo(int item, void* out) const;
  int SigInfo(int item, void* out) const;
  int SetBilling(int rateType, long rate, bool async);
  int NetworkCrv() const;
  int AnswerHold(bool retrieve, bool accept, int cause);
  // The ISDN call block the next call placed comes with (none: null).
  void UseCallBlock(const void* block, size_t size);
  int attachedVoice = -1;
  int networkHandle = -1;
  GcLineExtras extras;
  int fixedVoice = -1;  // the voice channel fixed to a dm3 slot's line device

  // A line device opened by another call-control library gets its events in
  // that library's form; null (GlobalCall metaevents) until it sets one.
  using EventForm = void (*)(GcLine& line, unsigned long type, long result, const void* ext, size_t extSize);
  void SetEventForm(EventForm form) { form_ = form; }
  EventForm Form() const { return form_; }
  // Overlap digits still to come on the offered call.
  bool DigitsPending() const { return !dnisParts_.empty(); }
  // Sends 'type' after 'ms' of simulated time unless the call ends first.
  void PostAfter(int64_t ms, unsigned long type, long result = 0) { After(ms, type, result); }
  // The call is on hold (held by the line or at the network's request).
  bool Held() const { return data_.hold == GcCallData::Hold::Held; }
  // A message to the network that no GlobalCall request sends (the ISDN
  // library's call proceeding and restart), in the network's record.
  void Record(int type) { Sent(type); }

  // The scenario side.
  bool Inject(unsigned long type, long crn, const void* ext, size_t extSize);
  std::string Ring(const CallInfo& call, int64_t abandonMs);
  std::string Hangup();
  std::string Block(bool blocked);
  std::string StateName() const;
  std::string GiveElements(std::vector<uint8_t> elements);
  std::string GiveCallInfo(int item, std::string value);
  std::string AskHold(bool retrieve);
  const GcNetworkView& Seen() const { return seen_; }
  bool Present() const { return call_ == Call::Answered || call_ == Call::Connected; }
  void Reset();

 private:
  void Post(unsigned long type, long result = 0, const void* ext = nullptr, size_t extSize = 0);
  // The trace record of an event on a board whose trace is on.
  void Trace(unsigned long type);
  void After(int64_t ms, unsigned long type, long result = 0);
  void Cancel();
  void EndCall();
  void Placed(Outcome o);
  long NextCrn();
  // A message to the network, the elements set for it first.
  void Sent(int type, std::vector<uint8_t> elements = {});
  void Offering(const CallInfo& call);
  void Placing(const char* number);

  Board& board_;
  SpanSlot& far_;
  std::string name_;
  long handle_ = -1;
  void* usrattr_ = nullptr;
  bool blocked_ = false;
  bool waiting_ = false;
  Call call_ = Call::None;
  long crn_ = 0;
  long consultation_ = 0;
  int seq_ = 0;
  std::string ani_;
  std::vector<std::string> dnisParts_;  // still to arrive, in order
  std::string dnisReady_;               // arrived, not read
  bool answeredSeen_ = false;
  std::vector<uint64_t> timers_;
  std::map<int, long> parms_;
  GcCallData data_;
  std::string callingNumber_;
  std::vector<uint8_t> callBlock_;
  GcNetworkView seen_;
  EventForm form_ = nullptr;
};

// Every line device of the board, and the GlobalCall board devices.
GcLine* GcLineByName(const std::string& name);
GcLine* GcLineByHandle(long handle);
GcLine* GcLineByCrn(long crn);
// Queues a GlobalCall event of 'handle' (a line or board device); the
// extension data is kept for the event.
void GcPostEvent(Board& board, long handle, unsigned long type, long crn, void* usrattr, long result,
                 const void* ext, size_t extSize);
// The kept copies of extension data that events point to.
const void* GcKeep(const void* data, size_t size);
// A board device ("dtiB1", its handle) whose trace is on: every event of its
// lines also sends GCEV_TRACEDATA to it, the record as extension data.
void GcTraceBoard(const std::string& board, long handle, bool on);

}  // namespace simboard
