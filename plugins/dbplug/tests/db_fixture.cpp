/*
 * Gives the tests their surroundings: temporary folders with settings and scripts, a PostgreSQL
 * server of their own and an ODBC data source. ScriptDir writes a script, has it compiled and run
 * by outside programs, and reads the log they leave. PgServer creates a database folder, starts
 * the server on a socket inside it and can stop it hard. Both go through RunProgram, which bounds
 * the run time, and both delete their folder when destroyed.
 */
#include "db_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"

namespace fs = std::filesystem;

// Returns the program's exit code, -2 if it could not be started, or -1 if it ran past timeoutMs
// and was ended.
int RunProgram(const std::vector<std::string>& argv, const std::string& dir, int timeoutMs,
               const std::vector<std::string>& env) {
  plat::SpawnOptions opt;
  opt.workingDir = dir;
  opt.extraEnv = env;
  HANDLE h = plat::Spawn(argv, opt);
  if (!h) return -2;
  if (WaitForSingleObject(h, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
    plat::TerminateProcessHandle(h, 99);
    // The end of the process is awaited, so that it no longer writes to a folder the caller may
    // delete next.
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    return -1;
  }
  DWORD code = 0;
  plat::GetExitCode(h, &code);
  CloseHandle(h);
  return static_cast<int>(code);
}

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempDir(const char* prefix) {
  std::string tmpl = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable buffer that ends in a zero.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  return mkdtemp(buf.data());
}

}  // namespace

ScriptDir::ScriptDir() {
  dir = TempDir("qel-dbplug");
  fs::create_directory(dir + "/win");
  fs::create_directory(dir + "/run");
  fs::permissions(dir + "/run", fs::perms::owner_all);
  write("win/QEL.INI", "[Compatibility]\nUseShortKxNames=1\n");
}

ScriptDir::~ScriptDir() {
  std::error_code ec;
  // The error code form does not throw on a file system error, which matters in a destructor.
  fs::remove_all(dir, ec);
}

void ScriptDir::write(const std::string& name, const std::string& text) const {
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before another program reads it.
  std::ofstream(path(name), std::ios::binary) << text;
}

int ScriptDir::Run(const std::string& name, const std::string& source, const std::string& extraSettings) {
  // A failed compile is recorded, but the engine is run all the same and its result returned.
  EXPECT_EQ(Compile(name, source, extraSettings), 0) << "compiling " << name;
  return RunEngine();
}

int ScriptDir::Compile(const std::string& name, const std::string& source, const std::string& extraSettings) {
  // extraSettings follows the RLLs section, so its first lines belong to that section unless they
  // open a new one.
  write("app.pym", "[AutoStart]\nKXProgram1=" + name + ".kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=dbplug.dll\n" +
                       extraSettings);
  write(name + ".ks", source);
  return RunProgram({std::getenv("QEL_COMPILER"), name + ".ks", "app.pym"}, dir, 60000, Env());
}

int ScriptDir::RunEngine() const { return RunProgram({std::getenv("QEL_ENGINE_HOST"), "app.pym"}, dir, 240000, Env()); }

std::vector<std::string> ScriptDir::Env() const {
  return {"QEL_WINDIR=" + dir + "/win", "QEL_RUNDIR=" + dir + "/run"};
}

std::string ScriptDir::Log() const {
  std::string raw = ReadFile(path("QEL.log"));
  std::string text;
  // The bytes FF FE mark UTF-16 with the low byte first: 41 00 becomes 'A'. A log without the mark
  // is returned as it is, apart from carriage returns, and an odd last byte is dropped.
  if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE) {
    std::u16string w;
    for (std::size_t i = 2; i + 1 < raw.size(); i += 2)
      w += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8));
    // The mark is removed wherever it occurs, since it would otherwise stay inside a line of text.
    w.erase(std::remove(w.begin(), w.end(), u'\xFEFF'), w.end());
    text = plat::U16ToUtf8(w);
  } else {
    text = raw;
  }
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

std::vector<std::string> ScriptDir::TaskLines() const {
  // Keeps the text after the stamp and drops lines without one: "000000 000000.00 x:00ab[1] hello"
  // gives "hello".
  static const std::regex stamp(R"(^\d{6} \d{6}\.\d\d \S+:[0-9a-f]{4,}\[\d+\] (.*)$)");
  std::vector<std::string> out;
  std::istringstream in(Log());
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_match(line, m, stamp)) out.push_back(m[1]);
  return out;
}

// PostgreSQL ------------------------------------------------------------

namespace {

std::string PgBin() {
  std::error_code ec;
  std::vector<std::string> found;
  // With the error code, a missing folder gives an empty loop and so an empty result.
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
    if (fs::exists(e.path() / "bin" / "initdb")) found.push_back((e.path() / "bin").string());
  std::sort(found.begin(), found.end());
  return found.empty() ? "" : found.back();
}

}  // namespace

std::unique_ptr<PgServer> PgServer::Start(std::string& why) {
  std::string bin = PgBin();
  if (bin.empty()) {
    why = "PostgreSQL server programs not installed (Debian package postgresql)";
    return nullptr;
  }
  // From here on an early return destroys the object, which stops a server that may be running and
  // deletes the folder.
  std::unique_ptr<PgServer> s(new PgServer);
  s->bin_ = bin;
  s->dir_ = TempDir("qel-pg");
  s->socketDir = s->dir_ + "/sock";
  // The port comes from the process id, so that test programs running side by side tend to differ:
  // 45678 gives 25678.
  s->port = std::to_string(20000 + getpid() % 20000);
  fs::create_directory(s->socketDir);
  // The server refuses to run as root: it runs as nobody, who gets the folder.
  if (geteuid() == 0) {
    s->runAs_ = "nobody";
    std::vector<std::string> chown{"chown", "-R", "nobody:nogroup", s->dir_};
    if (RunProgram(chown, "/") != 0) {
      why = "cannot hand the server's folder to the user nobody";
      return nullptr;
    }
    fs::permissions(s->dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  }
  if (s->As({bin + "/initdb", "-D", s->dir_ + "/data", "-A", "trust", "-U", "postgres", "--no-sync", "-E", "UTF8"}) !=
      0) {
    why = "initdb failed";
    return nullptr;
  }
  if (!s->Run(why)) return nullptr;
  return s;
}

int PgServer::As(std::vector<std::string> argv) const {
  // Puts the change of user in front, so that initdb runs as "runuser -u nobody -- initdb".
  if (!runAs_.empty()) argv.insert(argv.begin(), {"runuser", "-u", runAs_, "--"});
  return RunProgram(argv, "/", 120000, {"LC_ALL=C"});
}

bool PgServer::Run(std::string& why) {
  // The empty listen_addresses turns TCP off; the server is reached through the socket in
  // socketDir, whose file name carries the port.
  std::string opts = "-c listen_addresses= -k " + socketDir + " -p " + port + " -F";
  // pg_ctl waits up to 60 seconds for the server to be ready, which stays within the 120 seconds
  // that As allows.
  if (As({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-o", opts, "-l", dir_ + "/server.log", "-w", "-t", "60", "start"}) !=
      0) {
    why = "the server did not start: " + ReadFile(dir_ + "/server.log");
    return false;
  }
  return true;
}

// The immediate mode drops all sessions without a clean shutdown, so the server has to recover
// from its log at the next start.
bool PgServer::Crash() { return As({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"}) == 0; }

bool PgServer::Restart() {
  std::string why;
  return Crash() && Run(why);
}

PgServer::~PgServer() {
  // The server has to stop before its folder goes. The result is ignored, as it may not have been
  // started.
  Crash();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string PgServer::ConnectionString() const {
  return "Provider=PostgreSQL;Host=" + socketDir + ";Port=" + port + ";Database=postgres;User ID=postgres";
}

namespace {

// One data source for the whole test program, set up before anything asks
// the driver manager (it keeps what it read of its files). The driver stays
// loaded once loaded (DontDLClose), as in a long-running engine, so its own
// start-up allocations are not reported as leaks.
struct OdbcSetup {
  // Initialised before the constructor body, which writes its files into this folder.
  std::string dir = TempDir("qel-odbc");
  OdbcSetup() {
    std::string driver;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib", ec)) {
      fs::path p = e.path() / "odbc" / "libsqlite3odbc.so";
      if (fs::exists(p)) driver = p.string();
    }
    std::ofstream(dir + "/odbcinst.ini") << "[QelSQLite3]\nDriver=" << driver << "\nDontDLClose=1\n";
    std::ofstream(dir + "/odbc.ini") << "[qeltest]\nDriver=QelSQLite3\nDatabase=" << dir << "/odbc.db\n";
    // ODBCSYSINI names the folder that holds odbcinst.ini, while ODBCINI names the file itself.
    setenv("ODBCSYSINI", dir.c_str(), 1);
    setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
  }
  ~OdbcSetup() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
} g_odbc;

}  // namespace

// The folder passed in is ignored: all callers share one database file, so tables of an earlier
// test may still be in it.
std::string OdbcDataSource(const std::string&) { return "DSN=qeltest"; }
