#include "installed_fixture.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "debugger/debug_client.h"
#include "help_window.h"
#include "installation/installation_values.h"
#include "main_frame.h"
#include "output_bar.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "platform/text.h"
#include "wbbuild/build_steps.h"

namespace wbtest {
namespace {

// A file's whole text, or nothing where it cannot be read: a process that
// ends while its /proc file is read fails the read (ESRCH), which a stream
// buffer would throw.
std::string ReadText(const std::string& path) {
  std::string text;
  plat::ReadWholeFile(path, text);
  return text;
}

// A process's state letter and parent from /proc; false when it is gone.
bool ReadStat(const std::string& pid, char* state, int* ppid) {
  const std::string stat = ReadText("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && std::sscanf(stat.c_str() + close + 1, " %c %d", state, ppid) == 2;
}

// How often 'text' holds 'what'.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace

void InstalledWorkbench::SetUp() {
  GuiTest::SetUp();
  prefix_ = getenv("QEL_INSTALLED_PREFIX");
  char pattern[] = "/tmp/wbinstalledXXXXXX";
  dir_ = mkdtemp(pattern);
  for (const char* sub : {"windows", "data", "run", "projects"}) std::filesystem::create_directories(Path(sub));
  std::filesystem::permissions(Path("run"), std::filesystem::perms::owner_all);
  setenv("QEL_WINDIR", Path("windows").c_str(), 1);
  setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
  setenv("QEL_RUNDIR", Path("run").c_str(), 1);
  // Nothing of the build tree: the installation finds its own libraries.
  unsetenv("QEL_LIBPATH");
  DebugClient().SetServerProgram(Installed("bin/debugsvr"));
}

void InstalledWorkbench::TearDown() {
  if (app_ && app_->frame()) app_->frame()->close();
  services_.reset();
  app_.reset();
  // The scripted phone ends at the end of its commands.
  if (phoneInput_ >= 0) close(phoneInput_);
  if (pid_t phone = ScriptedPhone(); phone > 0 && kill(phone, 0) == 0) kill(phone, SIGTERM);
  DebugClient().Release();
  DebugClient().SetServerOutput("");
  qelinstall::SetInstallationRoot("");
  for (const char* name : {"QEL_WINDIR", "XDG_DATA_HOME", "QEL_RUNDIR"}) unsetenv(name);
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(dir_);
  GuiTest::TearDown();
}

std::string InstalledWorkbench::Log() const {
  std::string bytes = ReadText(Project("QEL.log"));
  return plat::U16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
}

std::string InstalledWorkbench::Output() const {
  std::string out;
  QListWidget* list = app_->frame()->outputBar()->list();
  for (int i = 0; i < list->count(); ++i) out += list->item(i)->text().toStdString() + "\n";
  return out;
}

std::string InstalledWorkbench::Boxes() const {
  std::string all;
  for (const auto& box : boxes()) all += box.text.toStdString() + "\n";
  return all;
}

void InstalledWorkbench::StartWorkbench() {
  app_ = std::make_unique<wb::CWorkbenchApp>(wb::AppOptions{Installed("bin"), false});
  services_ = std::make_unique<wb::CProgramServices>(*app_);
  qeltest::when_modal([](QWidget* welcome) { qobject_cast<QDialog*>(welcome)->reject(); });
  ASSERT_TRUE(app_->InitInstance({}));
}

bool InstalledWorkbench::WaitIdle(const char* what) {
  return Wait([this] { return !Build().driver().busy() && !Build().driver().running() && !Build().sequence().active(); },
              what);
}

void InstalledWorkbench::New(const char* type, const std::string& name, bool help) {
  qeltest::when_modal([=, this](QWidget* dialog) {
    if (help) {
      qeltest::click(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help));
      helpPages_.push_back(qthelp::ShownPage());
    }
    qeltest::click(dialog, type);
    if (std::string(type) == "typeProject")
      qeltest::type_text(qeltest::find<QLineEdit>(dialog, "location"), QString::fromStdString(Path("projects")));
    else
      qeltest::click(dialog, "addToProject");
    qeltest::type_text(qeltest::find<QLineEdit>(dialog, "fileName"), QString::fromStdString(name));
    qeltest::click(dialog, "ok");
  });
  app_->frame()->action(wb::kCmdNew)->trigger();
}

void InstalledWorkbench::NewProgram(const std::string& name, const std::string& declarations,
                                    const std::string& body) {
  New("typeProgram", name);
  wb::ProgramDocument* doc = app_->frame()->FindDocument(wb::DocType::Program, name + ".ks");
  ASSERT_NE(doc, nullptr);
  // The template's dec block and its empty program body.
  doc->InsertText(0, 2, declarations);
  doc->InsertText(0, 12, body);
  ASSERT_TRUE(doc->Save(doc->path()));
}

void InstalledWorkbench::NamePhone(const std::string& exePath) {
  ASSERT_TRUE(plat::IniSet(Path("windows/phonesim.ini"), "Program", "ExePath", exePath));
}

void InstalledWorkbench::NameScriptedPhone() {
  ASSERT_EQ(mkfifo(Path("phone").c_str(), 0600), 0);
  // Held open for writing (and reading, so the open does not wait): the
  // phone sees no end of its commands before the test closes it.
  phoneInput_ = open(Path("phone").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(phoneInput_, 0);
  NamePhone(std::string(getenv("QEL_FIFO_STDIN")) + " " + Path("phone") + " " + Installed("bin/phonesim"));
}

int InstalledWorkbench::CallWaits(const std::string& program) const {
  int n = 0;
  std::istringstream lines(Log());
  for (std::string line; std::getline(lines, line);)
    n += line.find(" " + program + ":") != std::string::npos &&
         line.find("@B TrunkWaitCall() Task is suspending...") != std::string::npos;
  return n;
}

bool InstalledWorkbench::Call(const std::string& program, int nth, const std::string& dnis) {
  if (!Wait([&] { return CallWaits(program) >= nth; }, "the program's wait for a call")) return false;
  // A program's first wait opens the line: the phone rings once it has
  // heard from this run's line (not the last run's), and the line takes
  // calls only once it is open: a ring that comes before is refused, and
  // rung again.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
  for (;;) {
    if (std::chrono::steady_clock::now() >= until) {
      ADD_FAILURE() << "the call's answer: only refusals within " << kStepMs << " ms\n" << Boxes();
      return false;
    }
    const int answers = Answers(), refusals = Refusals();
    if (!TellPhone("wait app 1\nring 5551234 " + dnis + "\n")) return false;
    if (!Wait([&] { return Answers() > answers || Refusals() > refusals; }, "the call's answer or its refusal")) {
      ADD_FAILURE() << "the runtime's output:\n" << ReadText(Project(wb::kStepLogName)) << "boxes:\n" << Boxes();
      return false;
    }
    if (Answers() > answers) return TellPhone("wait line 1\ndigits 42#\nwait line 0\n");
  }
}

int InstalledWorkbench::Answers() const { return Count(Log(), "@B TrunkAnswerCall()"); }

int InstalledWorkbench::Refusals() const {
  return Count(ReadText(Project(wb::kStepLogName)), "Simulated Phone: Cannot Ring");
}

bool InstalledWorkbench::TellPhone(const std::string& commands) {
  return write(phoneInput_, commands.data(), commands.size()) == static_cast<ssize_t>(commands.size());
}

pid_t InstalledWorkbench::ScriptedPhone() const {
  std::string pid = ReadText(Path("phone.pid"));
  return pid.empty() ? 0 : static_cast<pid_t>(std::stoi(pid));
}

// A killed process's first thread turns zombie while its others may still be
// ending, holding the descriptors (sockets) they share: it has ended when no
// other thread is left.
bool InstalledWorkbench::Ended(pid_t pid) {
  char state = 0;
  int ppid = 0;
  const std::string name = std::to_string(pid);
  if (!ReadStat(name, &state, &ppid)) return true;
  if (state != 'Z' && state != 'X') return false;
  std::error_code ec;
  int threads = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/" + name + "/task", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++threads;
  return threads <= 1;
}

std::vector<pid_t> InstalledWorkbench::Children(pid_t parent, const std::string& name) const {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::canonical(Installed("bin/" + name), ec);
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (!ReadStat(pid, &state, &ppid) || ppid != parent || state == 'Z') continue;
    if (std::filesystem::read_symlink(entry.path() / "exe", ec) == program)
      found.push_back(static_cast<pid_t>(std::stoi(pid)));
  }
  return found;
}

}  // namespace wbtest
