// Shared by the media and trunk device tests: a media technology of the
// tests' own that plays and records by pulling and pushing the stream on its
// owner thread, a handle class that records what it was given, and a fixture
// that opens such devices behind the stand-in device manager.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "../../core/tests/dev_support.h"
#include "velim/errors.h"
#include "velim/mediadev.h"
#include "velim/ovglobal.h"
#include "velim/streammgr.h"
#include "velim/handlefactory.h"
#include "stream_ref.h"

namespace mediatest {

using Bytes = std::vector<unsigned char>;

// Bytes 0, 1, 2, ... (mod 251) from 'from', so a misplaced byte shows.
inline Bytes Pattern(size_t n, size_t from = 0) {
  Bytes b(n);
  // 251 is a prime below 256, so the pattern does not line up with power-of-two block sizes: byte
  // 251 is 0 again, but byte 256 is 5.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((from + i) % 251);
  return b;
}

// What a FakeHandle was opened on; reset by each test.
struct HandleLog {
  // The flag is the one passed to Open, not the one the stream reports about itself.
  std::vector<std::pair<std::string, bool>> opened;  // file name, for writing
  int closes = 0;
};

// The device's handle factory creates the handles, so a test has no pointer to them and reads this
// shared log instead. It lasts for the whole process, hence the reset in SetUp.
inline HandleLog& Handles() {
  static HandleLog log;
  return log;
}

// Moves no data and accepts every stream; it only logs what the base opened and how many handles
// it closed.
class FakeHandle : public CStreamHandle {
 public:
  bool Open(const CStream& stream, bool forWriting) override {
    char* name = nullptr;
    bool writing = false;
    // The cast allows GetFileName to be called on the const stream. A stream that yields no name
    // is logged under an empty one.
    const_cast<CStream&>(stream).GetFileName(&name, &writing);
    Handles().opened.push_back({name ? name : "", forWriting});
    return true;
  }
  bool Close() override {
    ++Handles().closes;
    return true;
  }
};

// What the technology answers when the base asks how to run a stream. Neither sets no flag at all,
// which makes the base refuse the command.
enum class Mode { Handle, Memory, Convert, Neither };

// Technology messages of the fake.
constexpr unsigned char kPull = 1, kPush = 2, kFinish = 3;

// Each command logs its arguments and, as a rule, posts a technology message to the device itself.
// The work and the return to idle happen when that message is handled, so a test can look at the
// busy state after the command returns and must then pump messages to finish it.
class FakeMedia : public CMediaDev {
 public:
  explicit FakeMedia(TECHTYPE tech = TECHTYPE_SimMedia) : m_tech(tech) {}

  TECHTYPE GetTechType() override { return m_tech; }
  bool DoOpen() override { return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__); }
  bool DoClose() override { return SetState(DEVSTATE_Closed, true, __FILE__, __LINE__); }
  bool DoReset() override {
    ++resets;
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool DoAbort() override {
    ++aborts;
    // With failAbort set the state stays as it is, because the && skips SetState.
    return !failAbort && SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool DoEventNotify(const CEvent&) override { return true; }
  bool GetRouterInfoFactory(CRouterInfoFactory** factory) override {
    // Static, since the caller keeps a pointer to it after this method returns.
    static TRouterInfoFactory<CRouterInfo> f;
    *factory = &f;
    return true;
  }
  bool DoListen(TECHTYPE, int) override { return OperationCompleteListen(true); }
  bool DoUnlisten() override { return OperationCompleteUnlisten(true); }

  // In handle mode the handles would carry the data, so only the finish is posted and 'played'
  // stays empty.
  bool DoPlayHandle(const char* term) override { return Started("play-handle", term, kFinish); }
  bool DoPlayMemory(const char* term) override { return Started("play-memory", term, kPull); }
  bool DoPlayTone(const CTone&, const char* term) override {
    // 0 posts nothing: the tone then lasts until the test calls Finish.
    return Started("tone", term, finishTone ? kFinish : 0);
  }
  bool DoPlayDigits(const char* digits) override { return Started("digits", digits, kFinish); }
  bool DoRecordHandle(long maxTime, long maxSilence, const char* term) override {
    // Kept so that tests can check the limits the base works out, such as a silence limit of 0
    // replaced by the maximum time.
    limits = {maxTime, maxSilence};
    return Started("record-handle", term, kFinish);
  }
  bool DoRecordMemory(long maxTime, long maxSilence, const char* term) override {
    limits = {maxTime, maxSilence};
    return Started("record-memory", term, kPush);
  }
  bool DoGetDigits(int maxDigits, long maxTime, long interDigit, const char* term) override {
    digitMax = maxDigits;
    digitTimes = {maxTime, interDigit};
    // Emptied before the collection starts. No message is posted for it; Digit ends it.
    collected.clear();
    return Started("getdigits", term, 0);
  }
  bool DoClearDigitBuffer() override {
    ++clears;
    return true;
  }
  bool DoGetDigitCount(int* count) override {
    *count = static_cast<int>(collected.size());
    return true;
  }
  bool DoDial(const char* number, bool cpa) override {
    // The start values are the opposite of the {true, false} the tests expect, so a GetCPAResult
    // that leaves them alone shows up.
    bool first = false, second = true;
    GetCPAResult(&first, &second);
    cpaAtDial = {first, second};
    dialCpa = cpa;
    return Started("dial", number, finishDial ? kFinish : 0);
  }
  bool GetStreamHandleFactory(CStreamHandleFactory** out) override {
    // The list factory makes one FakeHandle per member, which is what handleCount and the handle
    // log let tests check.
    static TStreamHandleListFactory<FakeHandle> factory;
    *out = &factory;
    return true;
  }
  bool ChoosePlayMode(CStream*, bool* handle, bool* memory, bool* convert,
                      CDataFormat& format) override {
    return Choose(playMode, handle, memory, convert, format);
  }
  bool ChooseRecordMode(CStream*, bool* handle, bool* memory, bool* convert,
                        CDataFormat& format) override {
    return Choose(recordMode, handle, memory, convert, format);
  }
  bool ExposeSegment(bool* expose) override {
    *expose = exposeSegment;
    return true;
  }
  bool IsCPASupported(bool* s) override {
    *s = cpaSupported;
    return true;
  }
  bool IsDialSupported(bool* s) override {
    *s = dialSupported;
    return true;
  }
  bool DoEnableDigitNotify(bool enable) override {
    // 'D' stands for on and 'd' for off; tone requests are logged as the tone character itself.
    notifyRequests.push_back(enable ? 'D' : 'd');
    // With asyncNotify the request stays pending until CompleteNotify; otherwise it is complete
    // before this call returns.
    return asyncNotify ? SetAsyncCompletion() : OperationComplete(true);
  }
  bool DoEnableToneNotify(char tone, bool) override {
    notifyRequests.push_back(tone);
    return asyncNotify ? SetAsyncCompletion() : OperationComplete(true);
  }

  // A whole transfer runs inside one message. The device goes idle with success even when Pull or
  // Push stopped early, so tests must compare the bytes and not rely on the state.
  bool OnTechMsg(int n, WPARAM, LPARAM) override {
    if (n == kPull) Pull();
    if (n == kPush) Push();
    return SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }

  // A digit from the line: collected until the count or a termination digit.
  bool Digit(char c) {
    collected += c;
    // Passes the whole string each time, not just the new digit. If the base refuses it, the
    // collection goes on and the device stays in its state.
    if (!SetDigitBuffer(collected.c_str())) return false;
    bool ends = static_cast<int>(collected.size()) >= digitMax ||
                (!lastTerm.empty() && lastTerm.find(c) != std::string::npos);
    // The digit that ends the collection is already stored, so "12#" with terminator "#" leaves
    // all three characters in the buffer.
    return !ends || SetState(DEVSTATE_Idle, true, __FILE__, __LINE__);
  }
  bool ToneArrives(char tone) {
    // Set before Notify, so that the client can read the tone from inside its callback.
    SetNotifiedTone(tone);
    return Notify(NOTIFYTYPE_Tone);
  }
  // Ends the running command at once on the calling thread, without a posted message.
  bool Finish(bool ok = true) { return SetState(DEVSTATE_Idle, ok, __FILE__, __LINE__); }
  bool CompleteNotify(bool ok) { return OperationComplete(ok); }
  using CDev::Notify;

  Mode playMode = Mode::Memory, recordMode = Mode::Memory;
  // Read by Choose in Mode::Convert only.
  CDataFormat convertTo;
  bool exposeSegment = true, cpaSupported = true, dialSupported = true, asyncNotify = false;
  bool finishTone = true, finishDial = true, failAbort = false;
  // The odd push size makes the last write a short one: 12345 bytes go out as 37 writes of 333 and
  // one of 24.
  long pullChunk = 1000, pushChunk = 333;
  Bytes played, toPush;
  std::vector<std::string> calls;
  std::string lastTerm, collected;
  // -1 marks limits that no command has set, which 0 could not, being a valid argument.
  std::pair<long, long> limits{-1, -1}, digitTimes{-1, -1};
  std::pair<bool, bool> cpaAtDial{false, false};
  bool dialCpa = false;
  int digitMax = 0, clears = 0, resets = 0, aborts = 0;
  long handleCount = -1;
  std::vector<char> notifyRequests;

 private:
  // Common start of the commands. Arguments are logged before the message is posted. A command
  // without a stream handle leaves handleCount at its earlier value.
  bool Started(const char* what, const char* term, unsigned char finishWith) {
    calls.emplace_back(what);
    lastTerm = term ? term : "";
    CStreamHandle* handle = nullptr;
    if (GetStreamHandle(&handle)) handle->GetCount(&handleCount);
    return finishWith == 0 || PostTechMsg(finishWith, 0, 0);
  }
  // Convert sets the memory flag as well, since converted data can only pass through the stream.
  // The format is written in that mode alone, and the result is true even for Neither: refusing is
  // left to the base.
  bool Choose(Mode mode, bool* handle, bool* memory, bool* convert, CDataFormat& format) {
    *handle = mode == Mode::Handle;
    *memory = mode == Mode::Memory || mode == Mode::Convert;
    *convert = mode == Mode::Convert;
    if (*convert) format.Set(convertTo);
    return true;
  }
  void Pull() {
    CStream* s = nullptr;
    if (!GetStream(&s)) return;
    Bytes buf(static_cast<size_t>(pullChunk));
    // The guard bounds the loop, so a stream that does not report its end fails a comparison
    // instead of hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
      long got = 0;
      bool end = false;
      if (!s->Read(buf.data(), pullChunk, pullChunk, &got, &end)) return;
      // Appended before 'end' is tested, because the last read can bring data together with the
      // end.
      played.insert(played.end(), buf.begin(), buf.begin() + got);
      if (end) return;
    }
  }
  void Push() {
    CStream* s = nullptr;
    if (!GetStream(&s)) return;
    for (size_t at = 0; at < toPush.size();) {
      long n = std::min<long>(pushChunk, static_cast<long>(toPush.size() - at));
      long written = 0;
      // A write may take less than offered, so the position moves by 'written'. Zero progress
      // stops the loop, which would otherwise not end.
      if (!s->Write(toPush.data() + at, n, &written) || written <= 0) return;
      at += static_cast<size_t>(written);
    }
  }
  TECHTYPE m_tech;
};

class MediaFixture : public devtest::DevFixture {
 protected:
  void SetUp() override {
    DevFixture::SetUp();
    Handles() = HandleLog{};
  }

  // Opened as CDevMgr::Open would, pumped until idle; null when it failed.
  template <class T = FakeMedia>
  T* OpenDevice(int index, CDevMonitor* client = nullptr) {
    auto* dev = new T();
    if (!dev->Open(index, client ? client : &monitor)) {
      // Only a device that failed to open is deleted here; an open one is entered in the manager's
      // table under its type and index.
      delete dev;
      return nullptr;
    }
    manager.open[{dev->GetResType(), dev->GetResIndex()}] = dev;
    devtest::PumpUntil([&] { return dev->GetState() == DEVSTATE_Idle; });
    return dev;
  }

  std::string Path(const std::string& name) const { return windir + "/" + name; }

  void WriteBytes(const std::string& name, const Bytes& bytes) {
    velimtest::WriteFile(Path(name), std::string(bytes.begin(), bytes.end()));
  }

  Bytes ReadBytes(const std::string& name) {
    std::string s = velimtest::ReadFile(Path(name));
    return Bytes(s.begin(), s.end());
  }

  void ExpectError(const char* source, int code, const std::string& text) {
    EXPECT_EQ(LastError(), FileToHelpIndex(source, code)) << LastText();
    EXPECT_NE(LastText().find(text), std::string::npos) << LastText();
  }

  // The states the client saw, in order, all on this thread.
  std::vector<DEVSTATE> SeenStates(size_t from = 0) {
    std::vector<DEVSTATE> seen;
    for (size_t i = from; i < monitor.changes.size(); ++i) {
      // Checks each change as it is collected: state changes must reach the client on the thread
      // that runs the test.
      EXPECT_EQ(monitor.changes[i].thread, GetCurrentThreadId());
      seen.push_back(monitor.changes[i].to);
    }
    return seen;
  }
};

using ::StreamRef;

}  // namespace mediatest
