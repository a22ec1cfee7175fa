// A QEL program transfers through the web plug-in against servers the test
// starts on 127.0.0.1: an HTTP server, an FTP server, an HTTPS server whose
// certificate nobody vouches for, and a listener that never answers.
#include "engine_fixture.h"

#include "net/socket.h"
#include "platform/process.h"
#include "platform/sync.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

int free_port() {
  int probe = net::TcpListen(0x7F000001, 0, 1);
  int port = net::BoundPort(probe);
  net::Close(probe);
  return port;
}

bool accepts(int port) {
  int fd = net::TcpConnectStart(0x7F000001, static_cast<std::uint16_t>(port));
  if (fd < 0) return false;
  bool ok = net::TcpConnectWait(fd, 200) == net::ConnectResult::Connected;
  net::Close(fd);
  return ok;
}

// A server process, stopped when the test ends.
class Server {
 public:
  Server(const std::vector<std::string>& argv, const std::string& dir, int port) {
    plat::SpawnOptions opt;
    opt.workingDir = dir;
    process_ = plat::Spawn(argv, opt);
    for (int i = 0; i < 100 && process_ && !accepts(port); ++i) Sleep(100);
  }
  ~Server() {
    if (!process_) return;
    plat::TerminateProcessHandle(process_, 9);
    WaitForSingleObject(process_, 5000);
    CloseHandle(process_);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

 private:
  HANDLE process_ = nullptr;
};

const char* kTlsServer = R"(import http.server, ssl, sys
server = http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), http.server.SimpleHTTPRequestHandler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain("cert.pem", "key.pem")
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
)";

const char* kProgram = R"(dec
  var r : 300, base : 100, big : 4095;
  rll "webplug.dll";
enddec
program
  base = getenv("HTTP_BASE");
  pymlog("connect ", WebConnect());
  pymlog("nothing pending [", WebWait(), "]");
  pymlog("abort idle ", WebAbort());
  pymlog("start ", WebGetFile(base, "copy.bin", "/data.bin"));
  pymlog("second [", WebGetData(base, "/small.txt"), "]");
  pymlog("file ", WebWait());
  pymlog("data start ", WebGetData(base, "/small.txt"));
  sleep(10);
  pymlog("busy after end [", WebBusy(), "]");
  pymlog("data ", WebWait());
  pymlog("missing start ", WebGetFile(base, "missing.bin", "/no-such-file"));
  pymlog("missing [", WebWait(), "]");
  pymlog("trace was [", WebTrace("1"), "]");
  pymlog("missing data start ", WebGetData(base, "/no-such-file"));
  r = WebWait();
  pymlog("missing data page ", strcnt(r, "Error code: 404"));
  pymlog("trace on [", WebTrace("0"), "]");
  pymlog("binary start ", WebGetData(base, "/data.bin"));
  pymlog("binary [", WebWait(), "]");
  pymlog("text start ", WebGetData(base, "/nul.txt"));
  pymlog("text [", WebWait(), "]");
  pymlog("long start ", WebGetData(base, "/long.txt"));
  big = WebWait();
  pymlog("long ", length(big), " ", strend(big, 3));
  pymlog("negative [", WebSetTimeout("-1"), "]");
  pymlog("timeout ", WebSetTimeout("10"));
  pymlog("stall start ", WebGetData(getenv("STALL_URL")));
  pymlog("busy ", WebBusy());
  pymlog("stall end [", WebWait(), "]");
  pymlog("no limit ", WebSetTimeout("0"));
  pymlog("abort start ", WebGetData(getenv("STALL_URL")));
  sleep(5);
  pymlog("abort ", WebAbort());
  pymlog("abort end [", WebWait(), "]");
  pymlog("put start ", WebPutFile("upload.txt", getenv("FTP_URL")));
  pymlog("put ", WebWait());
  pymlog("bad login start ", WebPutFile("upload.txt", getenv("FTP_BAD_URL")));
  pymlog("bad login [", WebWait(), "]");
  pymlog("nohost start ", WebGetData("http://no-such-host.invalid/x"));
  pymlog("nohost [", WebWait(), "]");
  pymlog("tls start ", WebGetData(getenv("TLS_URL")));
  pymlog("tls [", WebWait(), "]");
endprogram
)";

bool has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// The time of the task line that starts with 'text', in hundredths of a second.
long stamp_of(const std::string& log, const std::string& text) {
  std::regex line(R"((\d\d)(\d\d)(\d\d)\.(\d\d) \S+:[0-9a-f]+\[\d+\] (.*))");
  std::istringstream in(log);
  std::string l;
  std::smatch m;
  while (std::getline(in, l)) {
    std::string tail = l.size() > 7 ? l.substr(7) : "";
    if (std::regex_match(tail, m, line) && m[5].str().rfind(text, 0) == 0)
      return ((std::stol(m[1]) * 60 + std::stol(m[2])) * 60 + std::stol(m[3])) * 100 + std::stol(m[4]);
  }
  return -1;
}

TEST(WebPlugin, AProgramDownloadsUploadsAndMeetsEachFailure) {
  RunDir d;
  std::string site = d.path("site"), ftp = d.path("ftp");
  ASSERT_EQ(system(("mkdir -p " + site + " " + ftp).c_str()), 0);
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>((i * 7919) % 251);
  d.write("site/data.bin", data);
  d.write("site/small.txt", "small text");
  d.write("site/nul.txt", std::string("before\0after", 12));
  std::string longText;
  for (int i = 0; i < 5000; ++i) longText += static_cast<char>('a' + i % 26);
  d.write("site/long.txt", longText);
  d.write("upload.txt", "uploaded by the program\n");
  const std::string py = std::getenv("QEL_PYTHON3");

  int httpPort = free_port(), ftpPort = free_port(), tlsPort = free_port();
  Server http({py, "-m", "http.server", std::to_string(httpPort), "--bind", "127.0.0.1", "--directory", site}, d.dir,
              httpPort);
  Server ftpServer({py, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(ftpPort), "-w", "-d", ftp, "-u",
                    "clerk", "-P", "secret"},
                   d.dir, ftpPort);
  ASSERT_EQ(system(("cd " + site + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem "
                    "-days 1 -subj /CN=127.0.0.1 2>/dev/null")
                       .c_str()),
            0);
  d.write("site/tls.py", kTlsServer);
  Server tls({py, "tls.py", std::to_string(tlsPort)}, site, tlsPort);
  // Accepts connections (the system does) and never answers.
  int stall = net::TcpListen(0x7F000001, 0, 8);
  ASSERT_GE(stall, 0);

  auto url = [](const std::string& scheme, int port, const std::string& path) {
    return scheme + "://" + "127.0.0.1:" + std::to_string(port) + path;
  };
  setenv("HTTP_BASE", url("http", httpPort, "").c_str(), 1);
  setenv("STALL_URL", url("http", net::BoundPort(stall), "/").c_str(), 1);
  setenv("FTP_URL", ("ftp://clerk:secret@127.0.0.1:" + std::to_string(ftpPort) + "/arrived.txt").c_str(), 1);
  setenv("FTP_BAD_URL", ("ftp://clerk:wrong@127.0.0.1:" + std::to_string(ftpPort) + "/refused.txt").c_str(), 1);
  setenv("TLS_URL", url("https", tlsPort, "/small.txt").c_str(), 1);
  setenv("no_proxy", "*", 1);

  d.write("app.pym", "[AutoStart]\nKXProgram1=web.kx\n[GUI]\nStopIfNoTasks=1\n[RLLs]\nRLL1=webplug.dll\n");
  d.compile("web", kProgram);
  ASSERT_EQ(d.run(host_path(), {"app.pym"}, 90000), 0);
  net::Close(stall);
  std::string log = d.log();
  std::vector<std::string> lines = task_lines(log);
  const char* expected[] = {
      "connect 1",        "nothing pending []", "abort idle 1",       "start 1",
      "second []",        "file 1",             "data start 1",       "busy after end []",
      "data small text",  "missing start 1",    "missing [1]",        "negative []",
      "trace was []",     "missing data start 1", "missing data page 1", "trace on [1]",
      "binary start 1",   "binary []",          "text start 1",       "text [before]",
      "long start 1",
      "timeout 1",        "stall start 1",      "busy 1",             "stall end []",
      "no limit 1",       "abort start 1",      "abort 1",            "abort end []",
      "put start 1",      "put 1",              "bad login start 1",  "bad login []",
      "nohost start 1",   "nohost []",          "tls start 1",        "tls []",
  };
  for (const char* line : expected) EXPECT_TRUE(has(lines, line)) << line << "\n" << log;
  EXPECT_EQ(d.read("copy.bin"), data);
  EXPECT_NE(d.read("missing.bin").find("404"), std::string::npos) << "the error page is stored";
  // One read of MaxStringLength (4095) bytes.
  EXPECT_TRUE(has(lines, "long 4095 " + longText.substr(4092, 3))) << log;
  EXPECT_EQ(d.read("ftp/arrived.txt"), "uploaded by the program\n");

  long started = stamp_of(log, "stall start"), ended = stamp_of(log, "stall end");
  ASSERT_GE(started, 0);
  EXPECT_LE(ended - started, 250) << "a time-out of one second";
  long abortAt = stamp_of(log, "abort 1"), abortEnd = stamp_of(log, "abort end");
  EXPECT_LE(abortEnd - abortAt, 250) << "an abort";

  // The status lines of the traced transfer, in the order they happen.
  const char* status[] = {
      R"(webplug Task=0 HANDLE_CREATED Result=0x[0-9a-f]+ Err=SUCCESS)",
      R"(webplug Task=0 RESOLVING_NAME Name=127\.0\.0\.1)",
      R"(webplug Task=0 NAME_RESOLVED Name=127\.0\.0\.1)",
      R"(webplug Task=0 CONNECTED_TO_SERVER)",
      R"(webplug Task=0 REQUEST_SENT Bytes=[1-9][0-9]*)",
      R"(webplug Task=0 RESPONSE_RECEIVED Bytes=[1-9][0-9]*)",
      R"(webplug Task=0 REQUEST_COMPLETE Result=0x1 Err=SUCCESS)",
      R"(webplug Task=0 HANDLE_CLOSING Handle=0x[0-9a-f]+)",
  };
  std::vector<std::string> all;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);) all.push_back(l);
  std::size_t at = 0;
  for (const char* pattern : status) {
    std::regex re(std::string(pattern) + "$");
    while (at < all.size() && !std::regex_search(all[at], re)) ++at;
    ASSERT_LT(at, all.size()) << "no line matching " << pattern << " in order:\n" << log;
  }
  EXPECT_EQ(log.find("webplug Task=0 RESOLVING_NAME", log.find("trace on [1]")), std::string::npos)
      << "the trace went off";

  for (const char* line : {"@E webplug: Web operation pending, must call WebWait",
                           "@F webplug GetFileThread InternetOpenUrl() Err=INTERNET_TIMEOUT",
                           "@F webplug GetFileThread InternetOpenUrl() Err=INTERNET_OPERATION_CANCELLED",
                           "@F webplug GetFileThread InternetOpenUrl() Err=INTERNET_NAME_NOT_RESOLVED",
                           "@F webplug GetFileThread InternetOpenUrl() Err=INTERNET_INVALID_CA",
                           "@F webplug PutFileThread InternetConnect() Err=INTERNET_INCORRECT_PASSWORD",
                           "   Password=\"********\"", "Web RLL (rev "})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("wrong"), std::string::npos) << "a password in the log";
}

}  // namespace
