// The fax resource of a voice channel. A send walks the transfer table and
// delivers its pages into the outbox as a TIFF file (one per send, named
// after the channel and a count); a receive writes the document the
// scenario gave the far end into the caller's file. Each page takes the
// board's page time; phase B and phase D events come as the mode asks.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "fax/tiff_pages.h"
#include "vendor/fax.h"

namespace simboard {

class Board;
class VoiceChannel;

// The routines fx_setuio installed: raw and text entries of type IO_UIO read through them.
DF_UIO& FaxUserIo();

// What the far end of the line sends when the channel receives.
struct FaxDocument {
  std::string path;
  bool poll = false;  // the sender asks to be polled after its pages
  std::string remoteId;
};

class FaxResource {
 public:
  FaxResource(Board& board, VoiceChannel& channel) : board_(board), channel_(channel) {}
  VoiceChannel& Channel() const { return channel_; }
  bool Busy() const { return running_; }
  long State() const;

  int Send(long h, const DF_IOTT* iott, unsigned long mode);
  int Receive(long h, int fd, unsigned long mode);
  int InitStat(long h, int direction);
  int LoadFont(long h, int font, unsigned long mode);
  int GetParm(long h, unsigned long id, void* value);
  int SetParm(long h, unsigned long id, const void* value);
  void Stop();
  void Abandon();
  // Closes 'fd' (a file the library opened for a receive) when the running
  // send or receive ends; at once when none runs.
  void CloseWhenDone(int fd);

  void Offer(const FaxDocument& doc) { offered_ = doc; }
  // Outbox files written so far, oldest first.
  const std::vector<std::string>& Sent() const { return sent_; }

  long Pages() const { return pages_; }
  long PhaseD() const { return phaseD_; }
  long TermMask() const { return termMask_; }
  long Transferred() const { return transferred_; }
  long ErrorStatus() const { return errorStatus_; }
  long Resolution() const { return fine_ ? 196 : 98; }
  const DF_IOTT* LastEntry() const { return lastEntry_; }

 private:
  // Reads the transfer table into pages; false with the reason.
  bool Collect(const DF_IOTT* iott, std::vector<FaxPage>* pages, std::string* why);
  void Run(long h, unsigned long mode, bool sending);
  void NextPage();
  void End(long event, long error, const std::string& text);

  Board& board_;
  VoiceChannel& channel_;
  bool running_ = false;
  bool sending_ = false;
  long handle_ = -1;
  unsigned long mode_ = 0;
  int targetFd_ = -1;
  int closeFd_ = -1;
  std::vector<FaxPage> pages_in_;
  size_t page_ = 0;
  uint64_t timer_ = 0;
  long pages_ = 0, phaseD_ = DFS_EOP, termMask_ = 0, transferred_ = 0, errorStatus_ = 0;
  bool fine_ = false;
  const DF_IOTT* lastEntry_ = nullptr;
  FaxDocument offered_;
  std::string remoteId_;  // of the last receive; stays readable after it
  std::vector<std::string> sent_;
  std::map<unsigned long, long> values_;
  std::map<unsigned long, std::string> texts_;
};

}  // namespace simboard
