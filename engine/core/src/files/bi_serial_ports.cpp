// Serial ports COM1..COM4 of scripts. COMn is the device named by the
// environment variable QEL_COMn, else /dev/ttyS(n-1). Transfers that cannot
// finish at once leave the task sleeping; a tick poll of its own completes
// them on the engine thread.
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "bi_args.h"
#include "bi_file_table.h"
#include "engine/builtins.h"
#include "engine/runtime.h"
#include "engine/scheduler.h"
#include "engine/serial.h"
#include "engine/start.h"
#include "engine/task.h"
#include "platform/error.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace {

// One unfinished transfer. A task of -1 means none, so assigning Pending() both ends a transfer
// and frees that direction for the next caller.
struct Pending {
  int task = -1;
  std::string data;        // write: bytes still to send
  std::uint8_t* buf = nullptr;   // read: destination
  // Both count bytes, also on a Unicode port, where a character takes two.
  long want = 0, done = 0;
  // In tenths of a second, on the scale of tenth_clock().
  std::int64_t deadline = 0;
  bool purgeOnTimeout = false;
};

// Each direction has its own record, so one task can wait for input while another sends on the
// same port.
struct Port {
  int fd = -1;
  bool unicode = false;
  Pending rd, wr;
};

std::vector<Port> g_ports;
// Largest string or buffer transfer in bytes. The start replaces it with the setting times 1024,
// so 4 gives 4096.
int g_buffBytes = 2048;

std::string device_of(int index) {
  std::string var = "QEL_COM" + std::to_string(index + 1);
  const char* v = std::getenv(var.c_str());
  return v ? v : "/dev/ttyS" + std::to_string(index);
}

// Reads errno, so it must directly follow the failed call. The system's text goes into the report;
// the result is just -3.
long sys_error(const char* call) {
  bi_error("%s:%s", call, plat::WinErrorText(plat::ErrnoToWin(errno)).c_str());
  return -3;
}

// The port of argument 0, or null after the result is set.
Port* port_arg(bool mustBeOpen) {
  int n = bi_int(0, 0);
  // Port numbers start at 0: with two ports configured, 0 and 1 pass and 2 is refused.
  if (n < 0 || n >= static_cast<int>(g_ports.size())) {
    bi_error("419 Bad port nr %d", n);
    bi_ret_int(-1);
    return nullptr;
  }
  Port& p = g_ports[static_cast<std::size_t>(n)];
  if (mustBeOpen && p.fd < 0) {
    bi_error("426 ser_parms() not called");
    bi_ret_int(-5);
    return nullptr;
  }
  return &p;
}

// True means the report and the result -4 are already set, so the caller must return at once.
// 'fmt' needs one %d for the number of the task holding the direction.
bool busy(const Pending& pd, const char* fmt) {
  if (pd.task < 0) return false;
  bi_error(fmt, pd.task);
  bi_ret_int(-4);
  return true;
}

speed_t speed_of(int baud) {
  static const std::pair<int, speed_t> kSpeeds[] = {
      {110, B110},     {150, B150},     {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
      {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const auto& s : kSpeeds)
    if (s.first == baud) return s.second;
  // Marks an unlisted speed, which ser_parms refuses. It must not reach configure, because 0 is
  // also B0, the termios code for hanging up.
  return 0;
}

bool configure(int fd, speed_t speed, char parity, int bits, int stop, int flow) {
  termios t {};
  if (tcgetattr(fd, &t) != 0) return false;
  // Raw mode comes first: it changes the character size and parity flags itself, so the requested
  // ones have to be set after it.
  cfmakeraw(&t);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  // The size values share bits, so the old one is cleared first: CS8 left in place would swallow a
  // wanted CS7.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | (bits == 5 ? CS5 : bits == 6 ? CS6 : bits == 7 ? CS7 : CS8);
  if (parity == 'E' || parity == 'O') t.c_cflag |= PARENB | (parity == 'O' ? PARODD : 0);
  if (stop == 2) t.c_cflag |= CSTOPB;
  if (flow == 1) t.c_iflag |= IXON | IXOFF;
  // Flow 2 and 3 both select RTS/CTS.
  if (flow >= 2) t.c_cflag |= CRTSCTS;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Opens or reopens a port. All arguments are checked before the old descriptor is touched, so a
// refused call leaves an open port working, while a later failure leaves the port closed.
void ser_parms() {
  if (g_call.argc < 6 || g_call.argc > 9) {
    bi_error("266 Must have 6 - 9 args");
    return bi_ret_int(-2);
  }
  int n = bi_int(0, 0);
  if (n < 0 || n >= static_cast<int>(g_ports.size())) {
    bi_error("417 Bad port number (exceeds ser_ports)");
    return bi_ret_int(-1);
  }
  Port& p = g_ports[static_cast<std::size_t>(n)];
  // Both directions must be idle, since the reset below would wipe the record of a sleeping task.
  if (busy(p.rd, "418 Task nr %d using port") || busy(p.wr, "418 Task nr %d using port")) return;
  std::string par = plat::Upper(bi_arg_ansi(2));
  char parity = par.empty() ? ' ' : par[0];
  int bits = bi_int(3, 0), stop = bi_int(4, 0), flow = bi_int(5, 0);
  speed_t speed = speed_of(bi_int(1, 0));
  const char* bad = std::string("EMNOS").find(parity) == std::string::npos || parity == ' ' ? "420 Invalid parity"
                    : bits < 5 || bits > 8                                                 ? "421 Invalid data bits"
                    : stop < 0 || stop > 2                                                 ? "422 Invalid stop bits"
                    : !speed                                                               ? "423 Invalid speed"
                    : flow < 0 || flow > 3 ? "424 Invalid flow control" : nullptr;
  if (bad) {
    bi_error("%s", bad);
    return bi_ret_int(-2);
  }
  // Closed before the new opening, as the exclusive lock on the old descriptor would otherwise
  // refuse the same device.
  if (p.fd >= 0) close(p.fd);
  p = Port();
  // O_NONBLOCK keeps transfers from holding up the engine thread, and O_NOCTTY keeps the device
  // from becoming the controlling terminal.
  int fd = open(device_of(n).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    bi_error("469 Port init (CreateFile) failed");
    return bi_ret_int(-5);
  }
  if (!configure(fd, speed, parity, bits, stop, flow)) {
    close(fd);
    bi_error("469 Port init (SetCommState) failed");
    return bi_ret_int(-5);
  }
  // Stored only after configuration worked, so an entry with a descriptor is ready for use.
  p.fd = fd;
  p.unicode = g_call.argc == 9 && bi_int(8, 0) == 1;
  bi_ret_int(0);
}

void poll_port(TaskContext* t);

// Sends what it can; true when everything went or the write failed.
bool push_write(Port& p, long* result) {
  while (!p.wr.data.empty()) {
    ssize_t w = write(p.fd, p.wr.data.data(), p.wr.data.size());
    // The driver takes no more for now, or a signal came in: the rest stays in 'data' for the next
    // tick.
    if (w < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    if (w < 0) {
      *result = sys_error("WriteFile");
      return true;
    }
    // Only the sent part is dropped: if 60 of 100 bytes were accepted, 40 remain and 'done' grows
    // by 60.
    p.wr.data.erase(0, static_cast<std::size_t>(w));
    p.wr.done += w;
  }
  *result = p.wr.done;
  return true;
}

// Reads what has arrived; true when the read is complete or failed.
bool pull_read(Port& p, long* result) {
  while (p.rd.done < p.rd.want) {
    ssize_t r = read(p.fd, p.rd.buf + p.rd.done, static_cast<std::size_t>(p.rd.want - p.rd.done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN) {
      *result = sys_error("ReadFile");
      return true;
    }
    // Nothing more has arrived; the count so far is still handed out below.
    if (r <= 0) break;
    p.rd.done += r;
  }
  *result = p.rd.done;
  return p.rd.done >= p.rd.want;
}

// Tries to send at once and sleeps only if something is left, so a short write usually costs no
// tick.
void start_write(Port& p, std::string bytes, int timeoutSecs, bool single) {
  p.wr = Pending();
  p.wr.data = std::move(bytes);
  p.wr.want = static_cast<long>(p.wr.data.size());
  long result = 0;
  if (push_write(p, &result)) {
    p.wr = Pending();
    return bi_ret_int(single && result > 0 ? 1 : result);
  }
  // Marks the direction busy and lets poll_port find the record, so it must be set before the task
  // sleeps.
  p.wr.task = g_cur_task_nr;
  // A time-out of 5 seconds becomes 50 tenths; a single character gets 10.
  p.wr.deadline = tenth_clock() + (single ? 10 : timeoutSecs * 10);
  task_sleep(g_cur_task, 1, poll_port);
}

std::string char_bytes(const Port& p, const char16_t* text, bool one) {
  std::u16string s(text);
  if (one) s = s.substr(0, 1);
  if (!p.unicode) return plat::U16ToAnsi(s);
  std::string out;
  // Low byte first: 'A' (0x0041) goes out as 41 00.
  for (char16_t c : s) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return out;
}

// Accepts 0 to 3600 seconds. On refusal the report and the result are already set.
bool timeout_ok(int k) {
  if (bi_int(k, 0) <= 3600 && bi_int(k, 0) >= 0) return true;
  bi_error("439 Time-out too long");
  bi_ret_int(-2);
  return false;
}

void ser_put() {
  Port* p = port_arg(true);
  if (!p || busy(p->wr, "438 Task nr %d using port")) return;
  start_write(*p, char_bytes(*p, bi_arg(1), true), 1, true);
}

void ser_write() {
  Port* p = port_arg(true);
  if (!p || busy(p->wr, "438 Task nr %d using port") || !timeout_ok(2)) return;
  std::string bytes = char_bytes(*p, bi_arg(1), false);
  // Measured after conversion: with a limit of 2048 bytes, a Unicode port takes 1024 characters
  // but not 1025.
  if (static_cast<long>(bytes.size()) > g_buffBytes) {
    bi_error("440 String exceeds ser_buff size");
    return bi_ret_int(-9);
  }
  start_write(*p, std::move(bytes), bi_int(2, 0), false);
}

// Null means the report and the result are set. Negative counts are refused here, before a caller
// turns the count into a size.
std::uint8_t* script_buffer(int count, int n) {
  if (count > g_buffBytes) {
    bi_error("458 bytes > ser_buff size");
    bi_ret_int(-9);
    return nullptr;
  }
  if (count > 4096 || count < 0) {
    bi_error("457 bytes > QEL buffer size");
    bi_ret_int(-9);
    return nullptr;
  }
  std::uint8_t* b = buf_address(n);
  if (!b) {
    bi_error("012 Bad buffer nr");
    bi_ret_int(-2);
  }
  return b;
}

void ser_wrbuf() {
  Port* p = port_arg(true);
  if (!p || busy(p->wr, "438 Task nr %d using port") || !timeout_ok(3)) return;
  std::uint8_t* b = script_buffer(bi_int(2, 0), bi_int(1, 0));
  if (!b) return;
  // The string holds a copy, so the script buffer may change while the write is still under way.
  start_write(*p, std::string(reinterpret_cast<char*>(b), static_cast<std::size_t>(bi_int(2, 0))), bi_int(3, 0),
              false);
}

void ser_get() {
  int n = bi_int(0, 0);
  if (n < 0 || n >= static_cast<int>(g_ports.size())) {
    bi_error("419 Bad port nr");
    return bi_ret_int(-1);
  }
  Port& p = g_ports[static_cast<std::size_t>(n)];
  if (p.fd < 0) {
    bi_error("463 ser_parms() not called");
    return bi_ret_int(-5);
  }
  if (busy(p.rd, "427 Task nr %d using port")) return;
  std::uint8_t c[2];
  std::size_t want = p.unicode ? 2 : 1;
  ssize_t r = read(p.fd, c, want);
  // The call does not wait: with nothing received the script gets an empty result.
  if (r < 0 && errno == EAGAIN) return bi_ret_empty();
  if (r < 0) return bi_ret_int(sys_error("ReadFile"));
  if (r == 0) return bi_ret_empty();
  if (p.unicode) {
    if (r == 1 && read(p.fd, c + 1, 1) != 1) return bi_ret_int(-10);
    char16_t ch = static_cast<char16_t>(c[0] | c[1] << 8);
    return bi_ret_strn(&ch, 1);
  }
  std::u16string w = plat::AnsiToU16(std::string(1, static_cast<char>(c[0])));
  bi_ret_strn(w.data(), w.size());
}

void ser_rdbuf() {
  Port* p = port_arg(true);
  if (!p || busy(p->rd, "427 Task nr %d using  port") || !timeout_ok(3)) return;
  std::uint8_t* b = script_buffer(bi_int(2, 0), bi_int(1, 0));
  if (!b) return;
  p->rd = Pending();
  // Kept as a plain pointer across ticks, so the buffer's memory must stay in place until the
  // record is cleared.
  p->rd.buf = b;
  p->rd.want = bi_int(2, 0);
  long result = 0;
  // A time-out of 0 returns what has arrived, possibly 0 bytes, without sleeping.
  if (pull_read(*p, &result) || bi_int(3, 0) == 0) {
    p->rd = Pending();
    return bi_ret_int(result);
  }
  p->rd.task = g_cur_task_nr;
  p->rd.deadline = tenth_clock() + bi_int(3, 0) * 10;
  task_sleep(g_cur_task, 1, poll_port);
}

void ser_flush(bool input) {
  Port* p = port_arg(true);
  if (!p || busy(input ? p->rd : p->wr, "427 Task nr %d using port")) return;
  if (tcflush(p->fd, input ? TCIFLUSH : TCOFLUSH) != 0) {
    bi_error(input ? "448 iFlush (PurgeComm) failed" : "448 oFlush (PurgeComm) failed");
    return bi_ret_int(-3);
  }
  bi_ret_int(0);
}

void ser_iflush() { ser_flush(true); }
void ser_oflush() { ser_flush(false); }

void resume_with(TaskContext* t, long v) {
  std::u16string text = plat::Utf8ToU16(std::to_string(v));
  ResumeTask(t, text.c_str());
}

// The tick poll of a task waiting on a port: completes, times out or sleeps
// another tick.
void poll_port(TaskContext* t) {
  for (Port& p : g_ports) {
    long result = 0;
    if (p.wr.task == t->number) {
      if (push_write(p, &result)) {
        p.wr = Pending();
        return resume_with(t, result);
      }
      if (tenth_clock() >= p.wr.deadline) {
        // Discards what the driver still holds, so a write reported as timed out with -7 does not
        // go on sending.
        tcflush(p.fd, TCOFLUSH);
        p.wr = Pending();
        return resume_with(t, -7);
      }
      return task_sleep(t, 1, poll_port);
    }
    if (p.rd.task == t->number) {
      bool done = pull_read(p, &result);
      // pull_read sets the count even when incomplete, so a time-out after 30 of 100 bytes gives
      // 30 rather than an error.
      if (done || tenth_clock() >= p.rd.deadline) {
        p.rd = Pending();
        return resume_with(t, result);
      }
      return task_sleep(t, 1, poll_port);
    }
  }
  // No port lists this task as waiting, so it is woken with -3 instead of sleeping on.
  ResumeTask(t, u"-3");
}

// Drops the ended task's transfers, so no later poll writes through its buffer pointer and the
// direction is free again. The port stays open for other tasks.
void ser_release_task(int taskNr) {
  for (Port& p : g_ports) {
    if (p.rd.task == taskNr) p.rd = Pending();
    if (p.wr.task == taskNr) p.wr = Pending();
  }
}

}  // namespace

bool BiSerOnPymStart() {
  int ports = setting_int(setting_row::Ser_Ports);
  if (ports > 4) return startup_error("[Ser] Ports = %d in QEL settings file, max is %d.", ports, 4);
  // A setting of 0 or less gives an empty table; the builtins are still registered but refuse any
  // port number.
  g_ports.assign(static_cast<std::size_t>(ports > 0 ? ports : 0), Port());
  g_buffBytes = setting_int(setting_row::Ser_BuffKb) * 1024;
  bi_register({
      {Builtin::ser_parms, ser_parms}, {Builtin::ser_put, ser_put}, {Builtin::ser_get, ser_get},
      {Builtin::ser_write, ser_write}, {Builtin::ser_wrbuf, ser_wrbuf},
      {Builtin::ser_rdbuf, ser_rdbuf}, {Builtin::ser_iflush, ser_iflush},
      {Builtin::ser_oflush, ser_oflush},
  });
  // Without this hook a task that ends in mid-transfer would leave its direction busy.
  runtime_add_release_hook(ser_release_task);
  return true;
}

void BiSerOnPymStop() {
  for (Port& p : g_ports)
    if (p.fd >= 0) close(p.fd);
  g_ports.clear();
}
