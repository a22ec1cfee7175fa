// Test fixtures: a private run directory, compiling programs, running the
// engine hosts as child processes and reading what they left behind.
#pragma once
#include <functional>
#include <string>
#include <vector>

class LoadedProgram;

struct RunDir {
  RunDir();
  ~RunDir();
  std::string path(const std::string& name) const;
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;
  // Compiles name.ks (written from 'source') with the .pym named; the .kx path.
  std::string compile(const std::string& name, const std::string& source, const std::string& pym = "app.pym");
  // Runs a host ("engine" or the test host) with these arguments; its exit code.
  int run(const std::string& host, const std::vector<std::string>& args, int timeoutMs = 30000);
  // Starts a host without waiting.
  void* start(const std::string& host, const std::vector<std::string>& args);
  int wait(void* process, int timeoutMs);
  std::string log() const;   // QEL.log as UTF-8 with LF line ends
  std::vector<std::string> env() const;

  std::string dir, win, rundir;
};

std::string host_path();       // the stand-alone host "engine"
std::string testhost_path();   // the host with the test builtins
// Lines of a log that carry a task stamp, without the stamp.
std::vector<std::string> task_lines(const std::string& log);

// The console's rows that hold text, each ended by a newline.
std::string console_text();

// Engine parts brought up inside the test process (no scheduler loop).
void start_engine_in_process(RunDir& d, const std::string& pymText);
struct TaskContext;
// The text of a task's variable, at most 63 characters (a test failure when
// it cannot be read whole).
std::u16string var_text(TaskContext* t, int var);

// Compiles 'source' as name.ks and loads it into the engine of the process;
// null (after a test failure) when it does not load.
LoadedProgram* load_in_process(RunDir& d, const std::string& name, const std::string& source);

// Runs the engine of the process one pass at a time (one step of a lone
// task) until 'done' holds; false after 'limit' passes. No task is current
// afterwards.
bool step_until(const std::function<bool()>& done, int limit = 200);
