// Overlapped transfers of the script file builtins: each transfer runs on a
// worker thread while the task waits (a thread of its own while it runs; the
// threads are kept for later transfers, so steady work creates none); the
// thread posts its completion to a window of the engine thread, which moves
// the file position, frees what the transfer held and resumes the task with
// the result. A handle closed while its transfer runs hands the descriptor to
// the transfer, which closes it when done. A file copy (one at a time in the
// engine) runs the same way, on a thread of lower priority.
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bi_file_table.h"
#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/task.h"
#include "engine/text.h"
#include "platform/error.h"
#include "platform/fdio.h"
#include "platform/window.h"
#include "worker_pool.h"

namespace {

constexpr UINT kCompleted = WM_USER + 1;
constexpr const char* kClass = "QelFileTransfers";

struct Transfer {
  int handle, task, kind, buffer, fd;
  std::uint32_t seq;
  off_t at;
  std::string data;        // bytes to write, the bytes read, or a copy's source
  std::size_t wanted = 0;  // bytes to read
  ssize_t moved = 0;
  int error = 0;
  bool orphan = false;     // the handle was closed or the task ended meanwhile: no result
  std::string target;      // a copy's destination
  bool reportErrors = true;
};

std::map<Transfer*, std::unique_ptr<Transfer>> g_running;
std::mutex g_done_lock;
std::vector<Transfer*> g_done;
HWND g_window = 0;
bool g_overlapped = false;
bool g_copying = false;
int g_copier = -1;
WorkerPool g_transfers;
// A copy gives way to the engine thread.
WorkerPool g_copies([] { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5); });

void run(Transfer* t) {
  if (t->kind == kXferCopy) {
    // Regular files only: a FIFO swapped in under either name is never waited on.
    t->error = plat::CopyRegularFile(t->data, t->target);
  } else if (t->kind == kXferTextWrite || t->kind == kXferBufWrite) {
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

std::u16string copy_outcome(const Transfer& t) {
  g_copying = false;
  g_copier = -1;
  if (!t.error) return u"";
  if (t.reportErrors)
    log_error("fil_copy(%s,%s) failed with Windows error 0x%lx", t.data.c_str(), t.target.c_str(),
              static_cast<unsigned long>(plat::ErrnoToWin(t.error)));
  return u"-1";
}

void resume(int taskNr, const std::u16string& result) {
  TaskContext* task = task_by_number(taskNr);
  if (task && task->state == TaskState::Wait) ResumeTask(task, result.c_str());
}

void complete(Transfer* t) {
  std::unique_ptr<Transfer> owned = std::move(g_running[t]);
  g_running.erase(t);
  if (t->kind == kXferCopy) {
    std::u16string result = copy_outcome(*t);
    if (!t->orphan) resume(t->task, result);
    return;
  }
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
  resume(t->task, result);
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

bool file_async_start(bool overlapped) {
  g_overlapped = overlapped;
  g_copying = false;
  g_copier = -1;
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
  g_transfers.stop();
  g_copies.stop();
  for (auto& [key, t] : g_running)
    if (t->orphan && t->kind != kXferCopy) close(t->fd);
  g_running.clear();
  {
    std::lock_guard g(g_done_lock);
    g_done.clear();
  }
  if (g_window) DestroyWindow(g_window);
  g_window = 0;
}

bool file_async_on() { return g_overlapped && g_window != 0; }

namespace {

// The running task waits for the transfer's thread.
void launch(std::unique_ptr<Transfer> t) {
  Transfer* raw = t.get();
  g_running[raw] = std::move(t);
  list_unlink(g_cur_task);
  g_cur_task->state = TaskState::Wait;
  (raw->kind == kXferCopy ? g_copies : g_transfers).run([raw] { run(raw); });
}

}  // namespace

void file_async_submit(int handle, int kind, off_t at, std::string data, std::size_t wanted, int buffer) {
  FileEntry& f = g_files.handles[static_cast<std::size_t>(handle)];
  auto t = std::make_unique<Transfer>();
  t->handle = handle;
  t->task = g_cur_task_nr;
  t->kind = kind;
  t->buffer = buffer;
  t->fd = f.fd;
  t->seq = f.seq;
  t->at = at;
  t->data = std::move(data);
  t->wanted = wanted;
  f.pending = true;
  launch(std::move(t));
}

bool file_async_copy(const std::string& from, const std::string& to, bool reportErrors) {
  if (g_copying) {
    bi_error("In use by task %d", g_copier);
    return false;
  }
  auto t = std::make_unique<Transfer>();
  t->handle = -1;
  t->task = g_cur_task_nr;
  t->kind = kXferCopy;
  t->fd = -1;
  t->data = from;
  t->target = to;
  t->reportErrors = reportErrors;
  g_copying = true;
  g_copier = g_cur_task_nr;
  launch(std::move(t));
  return true;
}

void file_async_task_ended(int taskNr) {
  for (auto& [key, t] : g_running)
    if (t->kind == kXferCopy && t->task == taskNr) t->orphan = true;
}

bool file_async_close(int handle) {
  FileEntry& f = g_files.handles[static_cast<std::size_t>(handle)];
  Transfer* t = f.pending ? running_on(handle, f.seq) : nullptr;
  if (!t) return false;
  log_printf("There is still pending IO on handle '%s' on task %d.\n", f.name, f.owner);
  t->orphan = true;
  return true;
}
