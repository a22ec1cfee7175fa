// Overlapped transfers of the script file builtins: each transfer runs on a
// thread of its own while the task waits; the thread posts its completion to
// a window of the engine thread, which moves the file position, frees what
// the transfer held and resumes the task with the result. A handle closed
// while its transfer runs hands the descriptor to the transfer, which closes
// it when done.
#include <unistd.h>

#include <cstring>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bi_file_table.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/task.h"
#include "engine/text.h"
#include "platform/error.h"
#include "platform/window.h"

namespace {

constexpr UINT kCompleted = WM_USER + 1;
constexpr const char* kClass = "QelFileTransfers";

struct Transfer {
  int handle, task, kind, buffer, fd;
  std::uint32_t seq;
  off_t at;
  std::string data;        // bytes to write, or the bytes read
  std::size_t wanted = 0;  // bytes to read
  ssize_t moved = 0;
  int error = 0;
  bool orphan = false;     // the handle was closed meanwhile: close fd, no result
  std::thread worker;
};

std::map<Transfer*, std::unique_ptr<Transfer>> g_running;
std::mutex g_done_lock;
std::vector<Transfer*> g_done;
HWND g_window = 0;

void run(Transfer* t) {
  if (t->kind == kXferTextWrite || t->kind == kXferBufWrite) {
    t->moved = pwrite(t->fd, t->data.data(), t->data.size(), t->at);
  } else {
    t->data.assign(t->wanted, '\0');
    t->moved = pread(t->fd, t->data.data(), t->wanted, t->at);
  }
  if (t->moved < 0) t->error = errno;
  {
    std::lock_guard g(g_done_lock);
    g_done.push_back(t);
  }
  PostMessage(g_window, kCompleted, 0, 0);
}

// The result the task gets and the bytes the position moves by.
std::u16string outcome(Transfer& t, FileEntry& f, off_t* consumed) {
  *consumed = t.moved > 0 ? t.moved : 0;
  if (t.kind == kXferLine) {
    std::u16string line;
    if (t.moved <= 0) return line;
    t.data.resize(static_cast<std::size_t>(t.moved));
    *consumed = file_line_from(f, t.at, t.data, &line);
    return line;
  }
  if (t.moved >= 0 && (t.kind == kXferTextWrite || t.kind == kXferBufWrite) &&
      static_cast<std::size_t>(t.moved) != t.data.size())
    log_error("IO Complete:Bytes transferred %d != bytes requested %d", static_cast<int>(t.moved),
              static_cast<int>(t.data.size()));
  if (t.kind == kXferTextWrite) return t.moved < 0 || static_cast<std::size_t>(t.moved) != t.data.size() ? u"-1" : u"0";
  long n = t.moved < 0 ? static_cast<long>(plat::ErrnoToWin(t.error)) : static_cast<long>(t.moved);
  if (t.kind == kXferBufRead && t.moved > 0) {
    if (std::uint8_t* b = buf_address(t.buffer)) std::memcpy(b, t.data.data(), static_cast<std::size_t>(t.moved));
  }
  char16_t text[24];
  int_to_text(static_cast<std::int32_t>(n), text);
  return text;
}

void complete(Transfer* t) {
  t->worker.join();
  std::unique_ptr<Transfer> owned = std::move(g_running[t]);
  g_running.erase(t);
  if (t->orphan) {
    close(t->fd);
    return;
  }
  FileEntry& f = g_files.handles[static_cast<std::size_t>(t->handle)];
  if (!f.inUse || f.seq != t->seq) return;
  f.pending = false;
  off_t consumed = 0;
  std::u16string result = outcome(*t, f, &consumed);
  if (consumed > 0 && lseek(f.fd, t->at + consumed, SEEK_SET) < 0)
    log_error("IO Complete:SetFilePointer() %s", plat::WinErrorText(plat::ErrnoToWin(errno)).c_str());
  TaskContext* task = task_by_number(t->task);
  if (task && task->state == TaskState::Wait) ResumeTask(task, result.c_str());
}

LRESULT window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != kCompleted) return DefWindowProc(hwnd, msg, wp, lp);
  std::vector<Transfer*> done;
  {
    std::lock_guard g(g_done_lock);
    done.swap(g_done);
  }
  for (Transfer* t : done) complete(t);
  return 0;
}

Transfer* running_on(int handle, std::uint32_t seq) {
  for (auto& [key, t] : g_running)
    if (!t->orphan && t->handle == handle && t->seq == seq) return key;
  return nullptr;
}

}  // namespace

bool file_async_start() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc;
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = kClass;
    registered = RegisterClass(&wc) != 0;
  }
  g_window = CreateWindowEx(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  return g_window != 0;
}

// Positioned transfers do not block for long (pipes and devices refuse
// them), so the stop waits for every one still running.
void file_async_stop() {
  for (auto& [key, t] : g_running) {
    t->worker.join();
    if (t->orphan) close(t->fd);
  }
  g_running.clear();
  {
    std::lock_guard g(g_done_lock);
    g_done.clear();
  }
  if (g_window) DestroyWindow(g_window);
  g_window = 0;
}

bool file_async_on() { return g_window != 0; }

void file_async_submit(int handle, int kind, off_t at, std::string data, std::size_t wanted, int buffer) {
  FileEntry& f = g_files.handles[static_cast<std::size_t>(handle)];
  auto t = std::make_unique<Transfer>();
  Transfer* raw = t.get();
  *raw = Transfer{handle, g_cur_task_nr, kind, buffer, f.fd, f.seq, at, std::move(data), wanted, 0, 0, false, {}};
  g_running[raw] = std::move(t);
  f.pending = true;
  list_unlink(g_cur_task);
  g_cur_task->state = TaskState::Wait;
  raw->worker = std::thread(run, raw);
}

bool file_async_close(int handle) {
  FileEntry& f = g_files.handles[static_cast<std::size_t>(handle)];
  Transfer* t = f.pending ? running_on(handle, f.seq) : nullptr;
  if (!t) return false;
  log_printf("There is still pending IO on handle '%s' on task %d.\n", f.name, f.owner);
  t->orphan = true;
  return true;
}
