// Test fixtures: a private run folder for QEL programs that load the
// database plug-in, a PostgreSQL server of the test's own, and an ODBC data
// source over the SQLite driver.
#pragma once
#include <memory>
#include <string>
#include <vector>

// Runs a child program; its exit code (-1 on timeout, -2 when it did not start).
int RunProgram(const std::vector<std::string>& argv, const std::string& dir, int timeoutMs = 60000,
               const std::vector<std::string>& env = {});

struct ScriptDir {
  ScriptDir();
  ~ScriptDir();
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name, const std::string& text) const;
  // Compiles name.ks against the plug-in and runs it; the engine's exit code.
  int Run(const std::string& name, const std::string& source, const std::string& extraSettings = "");
  // The two halves of Run: the compiler's exit code, then the engine's.
  int Compile(const std::string& name, const std::string& source, const std::string& extraSettings = "");
  int RunEngine() const;
  std::string Log() const;               // QEL.log as UTF-8
  std::vector<std::string> TaskLines() const;   // task lines without stamps
  std::vector<std::string> Env() const;         // the programs' environment
  std::string dir;
};

// A PostgreSQL server in a temporary folder on a Unix socket, stopped when
// the object goes. As root it runs as the unprivileged user "nobody".
class PgServer {
 public:
  // The running server, or null with the reason in 'why'.
  static std::unique_ptr<PgServer> Start(std::string& why);
  ~PgServer();
  // Connection-string keys for the plug-in and for psql.
  std::string ConnectionString() const;
  // Stops the server as a crash would (no shutdown), then starts it again.
  bool Restart();
  std::string socketDir, port;

 private:
  PgServer() = default;
  int As(std::vector<std::string> argv) const;
  bool Run(std::string& why);
  bool Crash();
  std::string dir_, bin_, runAs_;
};

// The data source "qeltest" of the test program's private ODBC files (a
// SQLite file through the SQLite ODBC driver).
std::string OdbcDataSource(const std::string& dir);
