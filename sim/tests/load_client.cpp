// The answering application of the load test and benchmark.
#include "tests/load_client.h"

#include <algorithm>

#include "vendor/srl.h"

namespace simtest {
namespace {

// Runs each call as a chain of events: a ring is answered, the finished off-hook starts the
// prompt, a fully played prompt starts digit collection, and lost loop current puts the line back
// on hook, which counts the call as finished. Open fills the call table and the handle index
// before it registers OnEvent, which finds the call by device and passes it to Handle. The
// callback takes no argument, so it reaches the client through g_client, and one client can be
// open at a time.
constexpr int kLinesPerBoard = 24;
constexpr uint16_t kDigitsWanted = 4;
constexpr uint16_t kDigitWaitTenths = 200;

// The one client whose handler is registered.
LoadClient* g_client = nullptr;

DV_TPT Condition(uint16_t termno, uint16_t length, uint16_t type) {
  DV_TPT t{};
  t.tp_type = type;
  t.tp_termno = termno;
  t.tp_length = length;
  return t;
}

}  // namespace

std::string LoadInventory(int lines, double scale) {
  std::string text = "[Simulator]\nControl=off\nTimeScale=" + std::to_string(scale) + "\n";
  // Fills boards of 24 and leaves the rest to the last: 50 lines give 24, 24 and 2.
  for (int board = 1; lines > 0; ++board, lines -= kLinesPerBoard)
    text += "[Board" + std::to_string(board) + "]\nKind=analog\nChannels=" +
            std::to_string(std::min(lines, kLinesPerBoard)) + "\n";
  return text;
}

LoadClient::LoadClient(std::string prompt) : prompt_(std::move(prompt)) {}

LoadClient::~LoadClient() {
  // Stops the events before the handles and calls_ they use go away.
  if (g_client == this) sr_dishdlr(EV_ANYDEV, EV_ANYEVT, OnEvent);
  for (Call& c : calls_) dx_close(c.handle);
  if (g_client == this) g_client = nullptr;
}

std::string LoadClient::Open() {
  if (g_client) return "another load client is open";
  // Channels in board order are the lines in order.
  for (int board = 1;; ++board) {
    size_t before = calls_.size();
    for (int ch = 1;; ++ch) {
      std::string name = "dxxxB" + std::to_string(board) + "C" + std::to_string(ch);
      int h = dx_open(name.c_str(), 0);
      // The first channel that fails to open ends the board, and a board without channels ends the
      // search, so a gap in the numbering hides what follows.
      if (h < 0) break;
      if (dx_setevtmsk(h, DM_RINGS | DM_LCOFF) != 0) return name + ": the event mask was refused";
      calls_.push_back(Call{h, {}});
    }
    if (calls_.size() == before) break;
  }
  if (calls_.empty()) return "the board has no voice channels";
  for (size_t i = 0; i < calls_.size(); ++i) byHandle_[calls_[i].handle] = i;
  // Set before the handler is registered, as OnEvent may run at once.
  g_client = this;
  if (sr_enbhdlr(EV_ANYDEV, EV_ANYEVT, OnEvent) != 0) return "the handler was refused";
  return {};
}

std::string LoadClient::Digits(int line) const {
  return line >= 1 && line <= static_cast<int>(calls_.size()) ? calls_[line - 1].digits.dg_value : "";
}

std::string LoadClient::Failure() {
  std::lock_guard lock(mutex_);
  return failure_;
}

long LoadClient::OnEvent() {
  LoadClient* self = g_client;
  if (!self) return 1;
  auto it = self->byHandle_.find(sr_getevtdev(0));
  if (it == self->byHandle_.end()) return 1;
  // Null unless the event carries a whole DX_CST; Handle tests it before reading.
  const auto* cst = sr_getevtlen(0) >= static_cast<long>(sizeof(DX_CST)) ? static_cast<const DX_CST*>(sr_getevtdatap(0)) : nullptr;
  self->Handle(self->calls_[it->second], sr_getevttype(0), cst);
  return 0;
}

void LoadClient::Check(int result, Call& call, const char* what) {
  if (result == 0) return;
  std::lock_guard lock(mutex_);
  if (failure_.empty()) failure_ = std::string(ATDV_NAMEP(call.handle)) + ": " + what + ": " + ATDV_ERRMSGP(call.handle);
}

void LoadClient::Handle(Call& call, long type, const DX_CST* cst) {
  int h = call.handle;
  if (type == TDX_CST && cst && cst->cst_event == DE_RINGS) {
    Check(dx_sethook(h, DX_OFFHOOK, EV_ASYNC), call, "answer");
  } else if (type == TDX_CST && cst && cst->cst_event == DE_LCOFF) {
    // The caller hung up: whatever still runs ends, and the line goes back on hook.
    dx_stopch(h, EV_ASYNC);
    Check(dx_sethook(h, DX_ONHOOK, EV_ASYNC), call, "hang up");
  } else if (type == TDX_SETHOOK && cst && cst->cst_event == DX_OFFHOOK) {
    DX_IOTT prompt{};
    prompt.io_type = IO_MEM | IO_EOT;
    // Points into prompt_, which must stay unchanged while a call plays it.
    prompt.io_bufp = prompt_.data();
    prompt.io_length = static_cast<int>(prompt_.size());
    DX_XPB mulaw{FILE_FORMAT_VOX, DATA_FORMAT_MULAW, DRT_8KHZ, 8};
    Check(dx_playiottdata(h, &prompt, nullptr, &mulaw, EV_ASYNC), call, "play");
  } else if (type == TDX_PLAY && ATDX_TERMMSK(h) == TM_EOD) {
    // Collection ends at 4 digits or after 200 tenths of a second, 20 s. A prompt cut short by a
    // hang-up does not get here, as its termination is not TM_EOD.
    DV_TPT tpt[2] = {Condition(DX_MAXDTMF, kDigitsWanted, IO_CONT), Condition(DX_MAXTIME, kDigitWaitTenths, IO_EOT)};
    call.digits = DV_DIGIT{};
    Check(dx_getdig(h, tpt, &call.digits, EV_ASYNC), call, "get digits");
  } else if (type == TDX_SETHOOK && cst && cst->cst_event == DX_ONHOOK) {
    ++finished_;
  }
}

}  // namespace simtest
