/*
 * Holds the process's windows in one map from id to shared record, and creates, destroys, finds
 * and edits them through it. Creation resolves the class, inserts the record, counts it against
 * the class and then runs WM_CREATE; destruction runs WM_DESTROY, unlinks the record and then
 * undoes the count and the publication. Lookups return a shared pointer, so a record outlives its
 * removal while a caller still uses it. The table lock guards the map and each record's mutex its
 * title and extra slots; where both are held, the table lock comes first.
 */
#include "window_table.h"

#include "message_queue.h"
#include "platform/error.h"
#include "platform/process.h"
#include "window_class.h"
#include "window_remote.h"

#include <cstring>
#include <map>
#include <shared_mutex>
#include <utility>

namespace plat::detail {
namespace {

constexpr DWORD kErrorCannotFindWndClass = 1407;

struct Table {
  std::shared_mutex m;
  std::map<HWND, std::shared_ptr<WindowRecord>> windows;   // ordered: oldest first
  std::uint32_t next = 1;
};

Table& Windows() {
  static auto* t = new Table;
  return *t;
}

// Ids carry the process id in the high half so they stay unique beyond it.
HWND NewIdLocked(Table& t) { return (HWND(GetCurrentProcessId()) << 32) | t.next++; }

// Of several callers removing the same id, one gets the record and the rest get null, so the
// clean-up that follows runs once.
std::shared_ptr<WindowRecord> Unlink(HWND hwnd) {
  auto& t = Windows();
  std::unique_lock lock(t.m);
  auto it = t.windows.find(hwnd);
  if (it == t.windows.end()) return nullptr;
  auto rec = std::move(it->second);
  t.windows.erase(it);
  return rec;
}

// The window when the calling thread owns it; else sets the error.
std::shared_ptr<WindowRecord> OwnWindow(HWND hwnd) {
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (!OwnedByCaller(*rec)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return rec;
}

// Truncates to fit and returns the length without the terminator: "Hello" with size 4 stores "Hel"
// and returns 3.
int CopyOut(const std::string& s, char* buf, int size) {
  if (!buf || size <= 0) return 0;
  const int n = std::min<int>(int(s.size()), size - 1);
  std::memcpy(buf, s.data(), std::size_t(n));
  buf[n] = '\0';
  return n;
}

}  // namespace

std::shared_ptr<WindowRecord> LookupWindow(HWND hwnd) {
  auto& t = Windows();
  std::shared_lock lock(t.m);
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second;
}

namespace {
void Unpublish(WindowRecord& rec) {
  if (!rec.published.exchange(false)) return;
  RemovePublication(rec.id);
  NotePublished(rec.id, false);
}
}  // namespace

// Ownership is decided by comparing queues, not thread ids.
bool OwnedByCaller(const WindowRecord& rec) { return rec.queue.get() == CurrentQueueIfAny(); }

// Drops the thread's windows without sending WM_DESTROY. The records are collected first, so class
// counting and file removal run after the table lock is released.
void ForgetThreadWindows(DWORD threadId) {
  std::vector<std::shared_ptr<WindowRecord>> gone;
  {
    auto& t = Windows();
    std::unique_lock lock(t.m);
    std::erase_if(t.windows, [&](const auto& kv) {
      if (kv.second->threadId != threadId) return false;
      gone.push_back(kv.second);
      return true;
    });
  }
  for (auto& rec : gone) {
    CountClassWindow(rec->className, -1);
    Unpublish(*rec);
  }
}

HWND CreateWindowWithProc(const std::string& className, WNDPROC proc, const char* title,
                          void* param) {
  std::string name;
  int wndExtra = 0;
  WNDPROC classProc = LookupClass(className, &name, &wndExtra);
  if (!classProc) {
    SetLastError(kErrorCannotFindWndClass);
    return 0;
  }
  auto rec = std::make_shared<WindowRecord>();
  rec->className = name;
  rec->proc = proc ? proc : classProc;
  rec->threadId = GetCurrentThreadId();
  rec->queue = CurrentQueueShared();
  rec->title = title ? title : "";
  // Rounds the byte count up to whole 8-byte slots: 12 bytes give (12 + 7) / 8 = 2 slots.
  rec->extra.assign(std::size_t(wndExtra + 7) / 8, 0);
  {
    auto& t = Windows();
    // Other threads can find the window from here on, so the fields above are filled in first.
    std::unique_lock lock(t.m);
    rec->id = NewIdLocked(t);
    t.windows.emplace(rec->id, rec);
  }
  // Counted before WM_CREATE runs, because a DestroyWindow from inside the procedure or from the
  // failure path below lowers the count again.
  CountClassWindow(name, +1);
  if (rec->proc(rec->id, WM_CREATE, 0, LPARAM(reinterpret_cast<std::intptr_t>(param))) == -1) {
    DestroyWindow(rec->id);
    // Set after DestroyWindow, whose WM_DESTROY handler may change the last error.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return rec->id;
}

}  // namespace plat::detail

using namespace plat::detail;

HWND CreateWindowEx(DWORD, const char* className, const char* title, DWORD, int, int, int, int,
                    HWND, void*, HINSTANCE, void* param) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CreateWindowWithProc(className, nullptr, title, param);
}

HWND plat::CreateHiddenWindow(const std::string& className, const std::string& title, WNDPROC proc,
                              void* param) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  EnsureClass(className, proc);
  // 'proc' is passed again because EnsureClass keeps the procedure of a class that already exists.
  return CreateWindowWithProc(className, proc, title.c_str(), param);
}

BOOL DestroyWindow(HWND hwnd) {
  auto rec = OwnWindow(hwnd);
  if (!rec) return FALSE;
  // Runs with no table lock held and the window still listed, so the handler can look it up or
  // call back into this API.
  rec->proc(hwnd, WM_DESTROY, 0, 0);
  if (!Unlink(hwnd)) return TRUE;   // destroyed again from inside WM_DESTROY
  CountClassWindow(rec->className, -1);
  Unpublish(*rec);
  rec->queue->dropWindow(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return LookupWindow(hwnd) ? TRUE : FALSE; }

std::intptr_t SetWindowLongPtr(HWND hwnd, int index, std::intptr_t value) {
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Cleared so that a returned 0 can be told apart: an old value of 0 leaves success, a failure
  // sets an error.
  SetLastError(ERROR_SUCCESS);
  if (index == GWLP_USERDATA) return rec->userData.exchange(value);
  std::lock_guard lock(rec->m);
  // The index is a byte offset to a whole slot: 8 selects slot 1, while 12 is refused.
  if (index < 0 || index % 8 != 0 || std::size_t(index / 8) >= rec->extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);   // ERROR_INVALID_INDEX
    return 0;
  }
  return std::exchange(rec->extra[std::size_t(index / 8)], value);
}

std::intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (index == GWLP_USERDATA) return rec->userData.load();
  std::lock_guard lock(rec->m);
  if (index < 0 || index % 8 != 0 || std::size_t(index / 8) >= rec->extra.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return rec->extra[std::size_t(index / 8)];
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The table holds only this process's windows, so the caller's own process id is the answer.
  if (processId) *processId = GetCurrentProcessId();
  return rec->threadId;
}

int GetWindowText(HWND hwnd, char* buf, int size) {
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return CopyOut("", buf, size);
  }
  std::lock_guard lock(rec->m);
  return CopyOut(rec->title, buf, size);
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard lock(rec->m);
    rec->title = text ? text : "";
  }
  // Called after the lock above is released, since WritePublication locks rec->m itself and would
  // deadlock.
  if (rec->published) WritePublication(*rec);
  return TRUE;
}

int GetClassName(HWND hwnd, char* buf, int size) {
  auto rec = LookupWindow(hwnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return CopyOut(rec->className, buf, size);
}

// Returns the lowest matching id. A null class name or title matches every window.
HWND plat::detail::FindLocalWindow(const char* className, const char* title) {
  auto& t = Windows();
  std::shared_lock lock(t.m);
  for (const auto& [id, rec] : t.windows) {
    if (!NameMatches(className, rec->className)) continue;
    std::lock_guard titleLock(rec->m);
    if (NameMatches(title, rec->title)) return id;
  }
  return 0;
}

HWND FindWindow(const char* className, const char* title) {
  const HWND local = FindLocalWindow(className, title);
  return local ? local : FindPublishedWindow(className, title);
}
