// hubserver: runs a hub server from the command line.
//
//   hubserver [--address A] [--port P] [--log-level 0|1|2] [--until-eof]
//
// The address and port default to WYX.INI [NetworkHub] HubServerListenAddr
// (127.0.0.1) and HubServerSocketPort (2222); port 0 takes a free port. The
// program prints "hubserver listening on A:P" once it accepts connections and
// runs until it is killed, or with --until-eof until its standard input ends.
#include "hub_server.h"
#include "hub_settings.h"
#include "net/socket.h"
#include "stream_log.h"
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

int usage() {
  std::fprintf(stderr, "usage: hubserver [--address A] [--port P] [--log-level 0|1|2] [--until-eof]\n");
  return 2;
}

bool read_int(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  int level = hub::LOG_Enabled;
  std::string address;
  int port = -1;
  bool untilEof = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--address" && hasValue) address = argv[++i];
    else if (a == "--port" && hasValue && read_int(argv[i + 1], 0, 65535, &port)) ++i;
    else if (a == "--log-level" && hasValue && read_int(argv[i + 1], 0, 2, &level)) ++i;
    else if (a == "--until-eof") untilEof = true;
    else return usage();
  }
  hub::StreamLog log(level);
  hub::SetModuleLog(&log);
  const hub::HubSettings& settings = hub::ReadHubSettings(&log);
  hub::ServerOptions options = hub::ServerOptionsOf(settings);
  if (address.empty()) address = settings.listenAddr;
  if (!net::ParseIPv4(address, &options.address)) {
    std::fprintf(stderr, "hubserver: not a dotted IPv4 address: %s\n", address.c_str());
    return 2;
  }
  options.port = static_cast<std::uint16_t>(port >= 0 ? port : settings.serverPort);

  hub::HubServer server(&log);
  std::string error;
  if (!server.Start(options, &error)) {
    std::fprintf(stderr, "hubserver: %s\n", error.c_str());
    return 1;
  }
  std::printf("hubserver listening on %s:%d\n", address.c_str(), server.Port());
  // Whoever started it waits for that line: one that never comes is an error.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "hubserver: standard output: %s\n", std::strerror(errno));
    server.Stop();
    hub::SetModuleLog(nullptr);
    return 1;
  }
  if (untilEof) {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
  } else {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  server.Stop();
  hub::SetModuleLog(nullptr);
  return 0;
}
