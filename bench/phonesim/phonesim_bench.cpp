// phonesim_bench [calls per phone]: on one engine line, the dialog phone and
// the console phone take turns call by call over the same simulated-phone
// control. Each call is rung and answered, then ten keys are pressed one by
// one, each timed until the program's media shows it in its digit display,
// then "#" ends the call. Prints p50 and p99 of both latencies per phone and
// the dialog's figures as a ratio of the console's.
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "bench_line.h"
#include "commands.h"
#include "console_phone.h"
#include "keypad.h"
#include "message_pump.h"
#include "phone_dialog.h"
#include "simback_ctl.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char kKeys[] = "1234567890";
constexpr int kRingTries = 5;
constexpr DWORD kAnswerWaitMs = 3000;
constexpr DWORD kWaitMs = 10000;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// The control's events go to the phone whose turn it is; the application's
// start and stop, and everything before the first call, to both.
struct Turns final : PhoneEvents {
  PhoneEvents* phones[2] = {};
  PhoneEvents* active = nullptr;
  template <class F>
  void To(bool both, F f) {
    for (PhoneEvents* p : phones)
      if (both || !active || p == active) f(*p);
  }
  void OnAppStart() override { To(true, [](PhoneEvents& p) { p.OnAppStart(); }); }
  void OnAppStop() override { To(true, [](PhoneEvents& p) { p.OnAppStop(); }); }
  void OnDigBufChanged(const std::string& d) override { To(false, [&](PhoneEvents& p) { p.OnDigBufChanged(d); }); }
  void OnDoCPA() override { To(false, [](PhoneEvents& p) { p.OnDoCPA(); }); }
  void OnOffHook() override { To(false, [](PhoneEvents& p) { p.OnOffHook(); }); }
  void OnOnHook() override { To(false, [](PhoneEvents& p) { p.OnOnHook(); }); }
};

// What a phone does for the benchmark, each in its own way.
struct Phone {
  virtual ~Phone() = default;
  virtual void Ring() = 0;
  virtual void Press(char key) = 0;
  virtual bool Wait(const std::function<bool()>& done, DWORD ms) = 0;
  virtual bool OffHook() = 0;
  virtual std::string Display() = 0;
};

// The console phone: its own commands and its own message loop.
struct ConsoleSide final : Phone {
  ConsolePhone& phone;
  explicit ConsoleSide(ConsolePhone& p) : phone(p) {}
  void Ring() override { RunCommand(phone, "ring 5551234 800"); }
  void Press(char key) override { RunCommand(phone, std::string("digits ") + key); }
  bool Wait(const std::function<bool()>& done, DWORD ms) override { return WaitFor(done, ms); }
  bool OffHook() override { return phone.LineState() == 1; }
  std::string Display() override { return phone.Display(); }
};

// The dialog: its buttons clicked, the Qt event loop running it.
struct DialogSide final : Phone {
  CPhoneSimDlg& dialog;
  explicit DialogSide(CPhoneSimDlg& d) : dialog(d) {}
  QPushButton* Button(int n) { return dialog.findChild<QPushButton*>(QString::number(n)); }
  void Ring() override { Button(1026)->click(); }
  void Press(char key) override {
    for (const KeypadKey& k : kKeypad)
      if (k.key == key) Button(k.button)->click();
  }
  bool Wait(const std::function<bool()>& done, DWORD ms) override {
    QTimer tick;
    tick.start(50);
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (Clock::now() >= until) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
  }
  bool OffHook() override { return dialog.state().hook() == HookState::OffHook; }
  std::string Display() override { return dialog.findChild<QLabel*>("1021")->text().toStdString(); }
};

struct Figures {
  std::vector<double> press, answer;
  int ringRetries = 0;
};

bool OneCall(Phone& phone, Figures& f) {
  double answered = -1;
  for (int i = 0; i < kRingTries && answered < 0; ++i) {
    // A ring before the program waits for the next call is ignored.
    const auto t = Clock::now();
    phone.Ring();
    if (phone.Wait([&] { return phone.OffHook(); }, kAnswerWaitMs)) answered = Ms(t);
    else ++f.ringRetries;
  }
  if (answered < 0) return false;
  f.answer.push_back(answered);
  std::string shown;
  for (const char* k = kKeys; *k; ++k) {
    shown += *k;
    const auto t = Clock::now();
    phone.Press(*k);
    if (!phone.Wait([&] { return phone.Display() == shown; }, kWaitMs)) return false;
    f.press.push_back(Ms(t));
  }
  phone.Press('#');
  if (!phone.Wait([&] { return !phone.OffHook(); }, kWaitMs)) return false;
  // The program goes back to waiting for a call.
  phone.Wait([] { return false; }, 20);
  return true;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
  return v[std::min(at, v.size() - 1)];
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

void Report(FILE* out, const char* what, const std::vector<double>& console, const std::vector<double>& dialog) {
  const double c50 = Percentile(console, 0.5), c99 = Percentile(console, 0.99);
  const double d50 = Percentile(dialog, 0.5), d99 = Percentile(dialog, 0.99);
  std::fprintf(out, "%-22s %6zu %9.3f %9.3f %6zu %9.3f %9.3f %7.2f %7.2f\n", what, console.size(), c50, c99, dialog.size(),
              d50, d99, c50 > 0 ? d50 / c50 : 0, c99 > 0 ? d99 / c99 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The console phone reports every event on standard output, as it does
  // into a file or pipe; the figures go to the output the bench was given.
  FILE* out = fdopen(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0), "w");
  if (!out || !std::freopen("/dev/null", "w", stdout)) return 1;
  const int calls = argc > 1 ? std::atoi(argv[1]) : 100;
  QApplication app(argc, argv);
  BenchLine line(2 * calls);
  CPhoneSimDlg dialog;
  ConsolePhone console;
  Turns turns;
  turns.phones[0] = &console;
  turns.phones[1] = &dialog;
  std::string why;
  std::unique_ptr<CSimBackCtl> control = CSimBackCtl::Create(turns, &why);
  if (!control) return std::fprintf(stderr, "phonesim_bench: no simulated-phone control (%s)\n", why.c_str()), 1;
  dialog.Attach(control.get());
  console.Attach(control.get());
  MessagePump pump;
  dialog.show();
  if (!line.Start(&why)) return std::fprintf(stderr, "phonesim_bench: %s\n", why.c_str()), 1;

  ConsoleSide consoleSide(console);
  DialogSide dialogSide(dialog);
  if (!consoleSide.Wait([&] { return console.HasTrunk(); }, 60000))
    return std::fprintf(stderr, "phonesim_bench: the engine did not open the line\n"), 1;
  Figures figures[2];
  Phone* sides[2] = {&consoleSide, &dialogSide};
  for (int call = 0; call < 2 * calls; ++call) {
    const int turn = call % 2;
    turns.active = turns.phones[turn];
    if (!OneCall(*sides[turn], figures[turn]))
      return std::fprintf(stderr, "phonesim_bench: call %d on the %s phone did not complete\n", call,
                          turn ? "dialog" : "console"), 1;
  }
  std::fprintf(out, "phonesim latency: %d calls and %zu key presses per phone, taking turns on one line\n", calls,
              figures[0].press.size());
  std::fprintf(out, "load average before the report: %s\n", LoadAverage().c_str());
  std::fprintf(out, "%-22s %6s %9s %9s %6s %9s %9s %7s %7s\n", "ms", "n", "console50", "console99", "n", "dialog50",
              "dialog99", "ratio50", "ratio99");
  Report(out, "key press to digit", figures[0].press, figures[1].press);
  Report(out, "ring to answer", figures[0].answer, figures[1].answer);
  std::fprintf(out, "rings repeated (the program was not yet waiting): console %d, dialog %d\n", figures[0].ringRetries,
              figures[1].ringRetries);
  return 0;
}
