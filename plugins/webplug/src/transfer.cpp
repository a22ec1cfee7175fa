// The transfer threads: a download into a file or into the result, and an
// FTP upload. A transfer ends early when the task aborts it (seen by
// libcurl's progress callback on the transfer's own thread) or when its
// time-out passes (libcurl's own limit).
#include "web_errors.h"
#include "webplug.h"

#include "platform/text.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace web {

namespace {

constexpr char kUserAgent[] = "Tarnwick PYM webplug";

// State of one libcurl transfer, shared with its callbacks.
struct Session {
  Tracker& t;
  CURL* curl = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  std::string lastResponse;
  std::FILE* file = nullptr;
  std::size_t received = 0;
  bool full = false;        // data mode: the result holds all it may
  bool writeFailed = false;
  explicit Session(Tracker& tracker) : t(tracker) {}
  ~Session() {
    if (curl) curl_easy_cleanup(curl);
    if (file) std::fclose(file);
  }
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& s = *static_cast<Session*>(user);
  std::size_t n = size * count;
  s.received += n;
  if (s.t.toFile) {
    if (std::fwrite(data, 1, n, s.file) != n) {
      s.writeFailed = true;
      return 0;
    }
    return n;
  }
  std::size_t room = static_cast<std::size_t>(g_maxString) - std::min(s.t.result.size(), static_cast<std::size_t>(g_maxString));
  s.t.result.append(data, std::min(n, room));
  // The result ends at its first null byte, as a text does.
  if (std::size_t z = s.t.result.find('\0'); z != std::string::npos) s.t.result.resize(z);
  if (n >= room) {
    s.full = true;
    return 0;   // all that fits is read: the transfer stops here
  }
  return n;
}

// Status lines ("HTTP/1.1 404 ...", FTP replies), kept for the report of a
// server's refusal.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& s = *static_cast<Session*>(user);
  std::string line(data, size * count);
  if (line.size() > 3 && line.find(':') == std::string::npos && line != "\r\n") s.lastResponse = line;
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Session*>(user)->t.abort ? 1 : 0;
}

int on_debug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  if (type != CURLINFO_TEXT || !g_trace) return 0;
  std::string text(data, size);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  Log(plat::Format("webplug Task=%d %s", static_cast<Session*>(user)->t.task, text.c_str()));
  return 0;
}

// The session of a transfer: agent, callbacks, time-out, and the system's
// proxy settings (libcurl reads them from the environment). Certificates
// are verified.
bool open_session(Session& s) {
  s.curl = curl_easy_init();
  if (!s.curl) return false;
  CURL* c = s.curl;
  curl_easy_setopt(c, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &s);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, on_debug);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &s);
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (s.t.timeoutMs) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(s.t.timeoutMs));
  return true;
}

// Failures before any byte arrived belong to opening the URL, later ones to
// reading it.
void report_get(Session& s, CURLcode rc) {
  if (s.writeFailed) {
    ReportError("GetFileThread WriteFile()", FromErrno(errno ? errno : EIO));
    return;
  }
  const char* step = s.received ? "GetFileThread InternetReadFile()" : "GetFileThread InternetOpenUrl()";
  ReportError(step, FromCurl(rc, s.error, s.lastResponse));
}

bool is_connect_failure(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_WEIRD_SERVER_REPLY:
      return true;
    default:
      return false;
  }
}

// The parts of an FTP address.
struct UrlParts {
  std::string scheme, host, user, password, path;
  long port = 0;
};

bool crack(const std::string& url, UrlParts& p) {
  CURLU* u = curl_url();
  if (!u) return false;
  bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  auto part = [&](CURLUPart which, std::string& out, unsigned flags = 0) {
    char* v = nullptr;
    if (curl_url_get(u, which, &v, flags) == CURLUE_OK && v) out = v;
    curl_free(v);
  };
  if (ok) {
    std::string port;
    part(CURLUPART_SCHEME, p.scheme);
    part(CURLUPART_HOST, p.host);
    part(CURLUPART_USER, p.user, CURLU_URLDECODE);
    part(CURLUPART_PASSWORD, p.password, CURLU_URLDECODE);
    part(CURLUPART_PATH, p.path);
    part(CURLUPART_PORT, port, CURLU_DEFAULT_PORT);
    p.port = std::atol(port.c_str());
    ok = !p.host.empty();
  }
  curl_url_cleanup(u);
  return ok;
}

// The password is never written to the log.
void log_parts(const UrlParts& p) {
  Log("   Scheme=\"" + p.scheme + "\"");
  Log(plat::Format("   Port=%ld", p.port));
  Log("   Host name=\"" + p.host + "\"");
  Log("   UrlPath=\"" + p.path + "\"");
  Log(std::string("   Password=\"") + (p.password.empty() ? "" : "********") + "\"");
  Log("   User name=\"" + p.user + "\"");
}

void put_file(Tracker& t) {
  UrlParts parts;
  if (!crack(t.url, parts)) {
    ReportError("PutFileThread InternetCrackUrl()", {12005, "The URL is invalid", {}});
    return;
  }
  Session s(t);
  if (!open_session(s)) {
    ReportError("PutFileThread InternetOpen()", {12004, "cannot start a session", {}});
    return;
  }
  s.file = std::fopen(t.file.c_str(), "rb");
  if (!s.file) {
    ReportError("PutFileThread FtpPutFile()", FromErrno(errno));
    return;
  }
  std::fseek(s.file, 0, SEEK_END);
  long size = std::ftell(s.file);
  std::fseek(s.file, 0, SEEK_SET);
  std::string address = plat::Format("ftp://%s:%ld%s", parts.host.c_str(), parts.port, parts.path.c_str());
  CURL* c = s.curl;
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_USERNAME, parts.user.empty() ? "anonymous" : parts.user.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, parts.password.c_str());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READDATA, s.file);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
  curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
  CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) {
    t.result = "1";
    return;
  }
  if (is_connect_failure(rc)) {
    ReportError("PutFileThread InternetConnect()", FromCurl(rc, s.error, s.lastResponse));
    log_parts(parts);
    return;
  }
  ReportError("PutFileThread FtpPutFile()", FromCurl(rc, s.error, s.lastResponse));
}

void get_file(Tracker& t) {
  Session s(t);
  if (t.toFile) {
    s.file = std::fopen(t.file.c_str(), "wb");
    if (!s.file) {
      ReportError("GetFileThread CreateFile()", FromErrno(errno));
      return;
    }
  }
  if (!open_session(s)) {
    ReportError("GetFileThread InternetOpen()", {12004, "cannot start a session", {}});
    return;
  }
  curl_easy_setopt(s.curl, CURLOPT_URL, t.url.c_str());
  curl_easy_setopt(s.curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(s.curl, CURLOPT_FAILONERROR, 1L);
  CURLcode rc = curl_easy_perform(s.curl);
  if (rc == CURLE_WRITE_ERROR && s.full) rc = CURLE_OK;
  if (rc != CURLE_OK) {
    report_get(s, rc);
    t.result.clear();
    return;
  }
  if (t.toFile && std::fflush(s.file) != 0) {
    ReportError("GetFileThread WriteFile()", FromErrno(errno));
    return;
  }
  if (t.toFile) t.result = "1";
}

}  // namespace

DWORD GetFileThread(void* tracker) {
  auto& t = *static_cast<Tracker*>(tracker);
  get_file(t);
  FinishTransfer(t);
  return 0;
}

DWORD PutFileThread(void* tracker) {
  auto& t = *static_cast<Tracker*>(tracker);
  put_file(t);
  FinishTransfer(t);
  return 0;
}

}  // namespace web
