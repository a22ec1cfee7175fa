// Log lines per second through the log server with 1, 8 and 32 clients, each
// on its own pipe connection, beside one process writing the same lines to a
// file itself: 100-character lines, UTF-16 as the server writes them, one
// write (so one flush) per line. The server's time runs from the first line
// to its end (it ends once its last client has gone and every line is in
// the file).
#include "bench_support.h"
#include "platform/fileio.h"
#include "platform/ini.h"
#include "platform/pipe.h"
#include "platform/sync.h"
#include "platform/text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kPipe[] = "\\\\.\\pipe\\pymlog";
constexpr int kTotalLines = 64000;
constexpr std::size_t kLineChars = 100;

std::u16string Line(int client, int n) {
  std::u16string line = plat::Utf8ToU16("c" + std::to_string(client) + " line " + std::to_string(n) + " ");
  line.resize(kLineChars - 1, u'x');
  return line + u'\n';
}

double ThroughServer(const BenchDirs& d, int clients) {
  plat::IniSet("WYX.INI", "Control", "LogDir", d.root + "/logs");
  HANDLE server = StartProgram({QEL_LOGSVC_PATH});
  WaitNamedPipe(kPipe, 20000);
  std::vector<HANDLE> pipes;
  for (int c = 0; c < clients; ++c)
    pipes.push_back(CreateFile(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  int each = kTotalLines / clients;
  double start = Seconds();
  std::vector<std::thread> writers;
  for (int c = 0; c < clients; ++c)
    writers.emplace_back([&, c] {
      DWORD put = 0;
      for (int i = 0; i < each; ++i) {
        std::u16string l = Line(c, i);
        WriteFile(pipes[c], l.data(), DWORD(l.size() * 2), &put, nullptr);
      }
      CloseHandle(pipes[c]);
    });
  for (auto& w : writers) w.join();
  Ended(server);
  return double(each) * clients / (Seconds() - start);
}

double Direct(const BenchDirs& d) {
  int fd = open((d.root + "/direct.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
  double start = Seconds();
  for (int i = 0; i < kTotalLines; ++i) {
    std::u16string l = Line(0, i) + u"\r\n";
    if (write(fd, l.data(), l.size() * 2) < 0) break;
  }
  close(fd);
  return kTotalLines / (Seconds() - start);
}

}  // namespace

int main() {
  BenchDirs d;
  double direct = Direct(d);
  std::printf("load average %s\n", LoadAverage().c_str());
  std::printf("%-22s %12s %8s\n", "writer", "lines/s", "ratio");
  std::printf("%-22s %12.0f %8s\n", "one process, direct", direct, "1.00");
  for (int clients : {1, 8, 32}) {
    double rate = ThroughServer(d, clients);
    std::printf("logsvc, %2d client(s)   %12.0f %8.2f\n", clients, rate, rate / direct);
  }
  return 0;
}
