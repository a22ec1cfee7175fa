/*
 * Runs one process-wide thread that registers a client mailslot with the routing service and turns
 * what arrives there into events and wake-ups for the bound window. An object first claims the
 * thread, then waits for it to be ready, then writes commands from its own side; the answer comes
 * back through the mailslot, is stored, and is announced by posted messages. The window, registrar
 * handle, last reply, readiness and log are shared under one mutex. The thread is started once:
 * after a failed registration or read it is not started again.
 */
#include "mailslot_client.h"

#include "icrobj.h"

#include "comobject/fire_event_record.h"
#include "comobject/log_file.h"
#include "comobject/object_framework.h"
#include "platform/error.h"
#include "platform/mailslot.h"
#include "platform/sync.h"
#include "platform/text.h"

#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace icr {
namespace {

constexpr int kMaxSlotNumber = 9999;
constexpr DWORD kPollMs = 10;
// Twenty bytes at three characters each ("%02x ") make 60; the cut to 59 drops the last blank.
constexpr std::size_t kShownBytes = 20;
constexpr std::size_t kShownChars = 59;

// Leaves Starting once and never returns to it. Ready stays set after reading has ended, so it
// does not by itself mean that commands can be sent.
enum class Readiness { Starting, Ready, GaveUp };

// What the thread and the objects share, under one lock.
struct Shared {
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  Readiness readiness = Readiness::Starting;
  // Zero means that no object is bound, which is also what lets the next claim succeed.
  HWND window = 0;
  CLogFile log;   // the thread's own: the objects come and go
  HANDLE registrar = INVALID_HANDLE_VALUE;
  LastReply reply;
};

// Allocated and never freed: the detached thread may still be using the mutex and log while the
// process runs its static destructors.
Shared& State() {
  static auto* shared = new Shared;
  return *shared;
}

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Takes the shared lock, which is not recursive, so a caller must have released it first or it
// would block on itself.
void Log(const char* fmt, ...) {
  Shared& s = State();
  std::lock_guard guard(s.lock);
  va_list ap;
  va_start(ap, fmt);
  s.log.VPrint(fmt, ap);
  va_end(ap);
}

void SetReadiness(Readiness r) {
  Shared& s = State();
  {
    std::lock_guard guard(s.lock);
    s.readiness = r;
  }
  s.changed.notify_all();
}

// Posts to the bound window, if any; the record is freed when not posted.
void Post(FireEventRecord* record, WPARAM wake) {
  // The lock is held across both posts so that the window cannot be unbound between the check and
  // the post. A posted record belongs to the receiver; one that was not posted is deleted here.
  // The wake-up goes second, so the event is ahead of it in the queue.
  Shared& s = State();
  std::lock_guard guard(s.lock);
  if (record && !(s.window && PostMessage(s.window, CObjectFramework::kMsgFireEvent, 0,
                                          reinterpret_cast<LPARAM>(record))))
    delete record;
  if (wake && s.window) PostMessage(s.window, WM_USER, wake, 0);
}

// Copies the bytes because the fields sit at unaligned offsets, such as 1 and 5 in a state change;
// the value is taken in the machine's own byte order.
std::int32_t Int32At(const std::uint8_t* b) {
  std::int32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

// Byte 0 is the board, byte 1 the ring, and byte 2 is zero for a recovery. Board and ring are
// signed, so 0xFF is reported as -1.
void OnRingEvent(const std::uint8_t* m) {
  const int board = static_cast<std::int8_t>(m[0]), ring = static_cast<std::int8_t>(m[1]);
  const bool recovered = m[2] == 0;
  Log(recovered ? "@W board:%d RingRecovery(%d)\n" : "@W board:%d RingFailure(%d)\n", board, ring);
  Post(new FireEventRecord(DISPID__IIcrObjEvents_RingStatus,
                           {com::Variant::I4(board), com::Variant::I4(ring), com::Variant::Bool(recovered)}),
       0);
}

void OnStateChange(const std::uint8_t* m) {
  const int board = static_cast<std::int8_t>(m[0]);
  // The old state fills bytes 1 to 4 and the new one bytes 5 to 8, right after the board byte.
  const std::int32_t from = Int32At(m + 1), to = Int32At(m + 5);
  Log("@Z board:%d StateChange(%d->%d)\n", board, from, to);
  Post(new FireEventRecord(DISPID__IIcrObjEvents_StateChange,
                           {com::Variant::I4(board), com::Variant::I4(from), com::Variant::I4(to)}),
       kStateChangeArrived);
}

void OnReply(const std::uint8_t* m) {
  const int board = static_cast<std::int8_t>(m[0]);
  LastReply reply;
  reply.success = m[1] != 0;
  // The kind decides how the bytes from 6 on are read: as a 32-bit number or as characters. For
  // another kind the number stays 0 and the text empty, but the reply is still delivered so that
  // the waiting member wakes.
  const std::int32_t kind = Int32At(m + 2);
  if (kind == routing::Number) {
    reply.number = Int32At(m + 6);
    reply.text = std::to_string(reply.number);
  } else if (kind == routing::Text) {
    const char* text = reinterpret_cast<const char*>(m + 6);
    // The text need not end in a zero when it fills its field, hence the bounded length.
    reply.text.assign(text, strnlen(text, routing::kReplyTextChars));
  }
  {
    Shared& s = State();
    // Stored before the wake-up is posted, so a woken member finds this reply and not the one
    // before it. The block ends first because Post takes the same lock.
    std::lock_guard guard(s.lock);
    s.reply = reply;
  }
  // The event fires before the waiting member sees its reply.
  Post(new FireEventRecord(DISPID__IIcrObjEvents_OperationComplete,
                           {com::Variant::I4(board), com::Variant::Bool(reply.success)}),
       kReplyArrived);
  // Logged once the notice is posted: whoever reads the log then finds the
  // notice queued.
  if (kind != routing::Number && kind != routing::Text) Log("@E Unknown ReturnValueType %d, value discaarded\n", kind);
}

void OnInvalid(const std::vector<std::uint8_t>& m) {
  std::string shown;
  for (std::size_t i = 0; i < m.size() && i < kShownBytes; ++i) shown += plat::Format("%02x ", m[i]);
  if (shown.size() > kShownChars) shown.resize(kShownChars);
  Log("@E invalid message size %d, ignored (DATA=%s)\n", static_cast<int>(m.size()), shown.c_str());
}

// Steps 2 to 5: the client mailslot, the registration and the event; the
// mailslot, or INVALID_HANDLE_VALUE when the thread gives up.
HANDLE Register(HANDLE* event) {
  // Each failure path closes what was opened so far, and the registrar is published last, so the
  // shared state never holds a handle from a failed registration.
  HANDLE slot = INVALID_HANDLE_VALUE;
  int number = 0;
  DWORD error = 0;
  for (number = 1; number <= kMaxSlotNumber && slot == INVALID_HANDLE_VALUE; ++number) {
    slot = CreateMailslot(plat::Format(routing::kClientSlotFormat, number).c_str(), 0, MAILSLOT_WAIT_FOREVER, nullptr);
    if (slot == INVALID_HANDLE_VALUE) Log("@W CreateMailslot failed, error = %d\n", static_cast<int>(error = GetLastError()));
  }
  if (slot == INVALID_HANDLE_VALUE) {
    Log("@E CreateMailslot failed, error = %d\n", static_cast<int>(error));
    return slot;
  }
  // The loop steps the number once more after a success: if slot 1 is taken and slot 2 is made, it
  // ends at 3, and this brings it back to 2 for the registration and event names.
  --number;
  HANDLE registrar = CreateFile(routing::kRegistrar, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (registrar == INVALID_HANDLE_VALUE) {
    Log("@E Unable to open mailslot %s, error = %d\n", routing::kRegistrar, static_cast<int>(GetLastError()));
    CloseHandle(slot);
    return INVALID_HANDLE_VALUE;
  }
  routing::RoutingRegistration registration{};
  // Uses the same format and number as the mailslot itself, so the name registered is the one this
  // thread reads from.
  std::snprintf(registration.name, sizeof registration.name, routing::kClientSlotFormat, number);
  DWORD written = 0;
  if (!WriteFile(registrar, &registration, sizeof registration, &written, nullptr)) {
    Log("@E WriteFile failed: GetLastError=%d\n", static_cast<int>(GetLastError()));
    CloseHandle(registrar);
    CloseHandle(slot);
    return INVALID_HANDLE_VALUE;
  }
  *event = CreateEvent(nullptr, FALSE, FALSE, plat::Format("InstanceSlot%d", number).c_str());
  if (!*event) {
    Log("@E CreateEvent failed, error = %d\n", static_cast<int>(GetLastError()));
    CloseHandle(registrar);
    CloseHandle(slot);
    return INVALID_HANDLE_VALUE;
  }
  Shared& s = State();
  std::lock_guard guard(s.lock);
  s.registrar = registrar;
  return slot;
}

// Step 6 until a mailslot failure.
void ReadMessages(HANDLE slot) {
  for (;;) {
    DWORD next = 0;
    if (!GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr)) {
      Log("@E GetMailslotInfo failed, error = %d\n", static_cast<int>(GetLastError()));
      return;
    }
    if (next == MAILSLOT_NO_MESSAGE) {
      // At most the poll's pause, but over as soon as a message comes.
      WaitForSingleObject(slot, kPollMs);
      continue;
    }
    std::vector<std::uint8_t> m(next);
    DWORD got = 0;
    if (!ReadFile(slot, m.data(), next, &got, nullptr)) {
      Log("@E ReadFile failed, error = %d\n", static_cast<int>(GetLastError()));
      return;
    }
    // Messages are told apart by their size alone, so the three sizes must differ, and a changed
    // layout must keep its size constant in step.
    if (got == routing::kRingEventSize) OnRingEvent(m.data());
    else if (got == routing::kStateChangeSize) OnStateChange(m.data());
    else if (got == routing::kReplySize) OnReply(m.data());
    else OnInvalid(m);
  }
}

void MailslotThread() {
  Log("Starting Mailslot Thread ....\n");
  HANDLE event = nullptr;
  HANDLE slot = Register(&event);
  // Register has already closed its handles. Waiters are released with a refusal instead of
  // running into their time-out.
  if (slot == INVALID_HANDLE_VALUE) return SetReadiness(Readiness::GaveUp);
  SetReadiness(Readiness::Ready);
  ReadMessages(slot);
  Log("MailslotThread exiting\n");
  // Nobody reads the replies any more: later commands are not sent rather
  // than left waiting for an answer that cannot come.
  HANDLE registrar = INVALID_HANDLE_VALUE;
  {
    Shared& s = State();
    std::lock_guard guard(s.lock);
    // Taking the handle out under the lock makes WaitMailslotReady answer false from here on.
    std::swap(registrar, s.registrar);
  }
  CloseHandle(registrar);
  CloseHandle(event);
  CloseHandle(slot);
}

}  // namespace

bool ClaimMailslotThread(HWND window, const std::string& logName) {
  Shared& s = State();
  bool start = false;
  {
    std::lock_guard guard(s.lock);
    // Refuses while a window is bound, even if it is the same one.
    if (s.window) return false;
    s.window = window;
    if (!s.started) {
      s.started = start = true;
      // The log is named and enabled before the thread starts, as its first act is to write a
      // line. Later claimants' names are not used.
      s.log.SetName(logName.c_str());
      s.log.SetEnabled();
    }
  }
  // No stop request: the thread reads for the life of the process.
  if (start) std::thread(MailslotThread).detach();
  return true;
}

void UnbindMailslotThread(HWND window) {
  Shared& s = State();
  std::lock_guard guard(s.lock);
  // The comparison keeps an object that is not the bound one from cutting off the one that is.
  if (s.window == window) s.window = 0;
}

bool WaitMailslotReady(DWORD timeoutMs) {
  Shared& s = State();
  std::unique_lock guard(s.lock);
  // The condition is tested before waiting, so a notification sent earlier is not missed.
  s.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return s.readiness != Readiness::Starting; });
  return s.readiness == Readiness::Ready && s.registrar != INVALID_HANDLE_VALUE;
}

bool SendRoutingCommand(const routing::RoutingCommand& command, DWORD* error) {
  Shared& s = State();
  HANDLE registrar;
  {
    std::lock_guard guard(s.lock);
    registrar = s.registrar;
  }
  const auto bytes = command.Bytes();
  DWORD written = 0;
  if (WriteFile(registrar, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return true;
  *error = GetLastError();
  return false;
}

LastReply TakeLastReply() {
  Shared& s = State();
  std::lock_guard guard(s.lock);
  // Returns a copy and clears nothing: the same reply is returned until the next one overwrites
  // it.
  return s.reply;
}

}  // namespace icr
