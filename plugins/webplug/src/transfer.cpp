// The transfer threads: a download into a file or into the result, and an
// FTP upload. A transfer ends early when the task aborts it (seen by
// libcurl's progress callback on the transfer's own thread) or when its
// time-out passes (libcurl's own limit). A server's error page is a page
// like any other: it is stored, and the transfer succeeds.
#include "status_trace.h"
#include "web_errors.h"
#include "webplug.h"

#include "platform/path.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace web {

namespace {

constexpr char kUserAgent[] = "Tarnwick PYM webplug";
// A downloaded file's permissions before the umask, as fopen gives them.
constexpr unsigned kNewFileMode = 0666;

// State of one libcurl transfer, shared with its callbacks.
struct Session {
  Tracker& t;
  CURL* curl = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  std::string lastResponse;
  std::FILE* file = nullptr;
  std::size_t received = 0;
  std::string data;         // data mode: the bytes of the one read
  bool full = false;        // data mode: the read holds all it may
  bool writeFailed = false;
  // How far the status trace has got; a response's headers reset it for the
  // next request (a redirect).
  bool resolving = false, resolved = false, connected = false, responding = false;
  explicit Session(Tracker& tracker) : t(tracker) {}
  ~Session() {
    if (curl) {
      StatusInfo closing;
      closing.handle = Handle();
      WebStatusCallback(t.task, kHandleClosing, closing);
      curl_easy_cleanup(curl);
    }
    if (file) std::fclose(file);
  }
  unsigned long Handle() const { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(curl)); }
  long Info(CURLINFO what) const {
    long v = 0;
    return curl_easy_getinfo(curl, what, &v) == CURLE_OK ? v : 0;
  }
  std::string Text(CURLINFO what) const {
    char* v = nullptr;
    return curl_easy_getinfo(curl, what, &v) == CURLE_OK && v ? v : "";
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
  // One read of at most MaxStringLength bytes: what arrives after it is not
  // read at all.
  std::size_t room = static_cast<std::size_t>(g_maxString) - std::min(s.data.size(), static_cast<std::size_t>(g_maxString));
  s.data.append(data, std::min(n, room));
  if (n >= room) {
    s.full = true;
    return 0;
  }
  return n;
}

// The steps before the request, as libcurl reaches them; all are behind it
// once the answer begins.
void trace_connection(Session& s, bool answering) {
  const int task = s.t.task;
  if (!s.resolving) {
    s.resolving = true;
    StatusInfo host;
    host.name = s.Text(CURLINFO_EFFECTIVE_URL);
    CURLU* u = curl_url();
    char* name = nullptr;
    if (u && curl_url_set(u, CURLUPART_URL, host.name.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &name, 0) == CURLUE_OK && name)
      host.name = name;
    curl_free(name);
    curl_url_cleanup(u);
    WebStatusCallback(task, kResolvingName, host);
  }
  const std::string address = s.Text(CURLINFO_PRIMARY_IP);
  if (!s.resolved && (!address.empty() || answering)) {
    s.resolved = true;
    StatusInfo resolved;
    resolved.name = address;
    WebStatusCallback(task, kNameResolved, resolved);
    WebStatusCallback(task, kConnectingToServer);
  }
  curl_off_t connectTime = 0;
  const bool timed = curl_easy_getinfo(s.curl, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0;
  if (!s.connected && (timed || answering)) {
    s.connected = true;
    WebStatusCallback(task, kConnectedToServer);
    WebStatusCallback(task, kSendingRequest);
  }
}

// Status lines ("HTTP/1.1 404 ...", FTP replies), kept for the report of a
// server's refusal.
// The request went out once its answer begins; its headers end at the
// empty line, where a redirect names where it leads.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& s = *static_cast<Session*>(user);
  std::string line(data, size * count);
  if (line.size() > 3 && line.find(':') == std::string::npos && line != "\r\n") s.lastResponse = line;
  const int task = s.t.task;
  if (g_trace) trace_connection(s, true);
  if (!s.responding) {
    s.responding = true;
    StatusInfo sent;
    sent.bytes = s.Info(CURLINFO_REQUEST_SIZE);
    WebStatusCallback(task, kRequestSent, sent);
    WebStatusCallback(task, kReceivingResponse);
  }
  if (line == "\r\n" || line == "\n") {
    s.responding = false;
    StatusInfo received;
    received.bytes = s.Info(CURLINFO_HEADER_SIZE);
    WebStatusCallback(task, kResponseReceived, received);
    const long code = s.Info(CURLINFO_RESPONSE_CODE);
    if (code >= 300 && code < 400) {
      StatusInfo redirect;
      redirect.name = s.Text(CURLINFO_REDIRECT_URL);
      if (!redirect.name.empty()) WebStatusCallback(task, kRedirect, redirect);
    }
  }
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& s = *static_cast<Session*>(user);
  if (g_trace) trace_connection(s, false);
  return s.t.abort ? 1 : 0;
}

// The outcome of the request, as the status trace gives it.
void trace_complete(Session& s, CURLcode rc, unsigned long error) {
  StatusInfo done;
  done.result = rc == CURLE_OK ? 1 : 0;
  done.error = rc == CURLE_OK ? 0 : error;
  WebStatusCallback(s.t.task, kRequestComplete, done);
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
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (s.t.timeoutMs) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(s.t.timeoutMs));
  StatusInfo created;
  created.result = s.Handle();
  WebStatusCallback(s.t.task, kHandleCreated, created);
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
  // A regular file only: the transfer's thread would wait on a FIFO for ever
  // and its task never wake.
  s.file = plat::OpenRegularStream(t.file, "rb");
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
  trace_complete(s, rc, FromCurl(rc, s.error, s.lastResponse).code);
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
    s.file = plat::OpenFileCreating(t.file, "wb", kNewFileMode);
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
  CURLcode rc = curl_easy_perform(s.curl);
  if (rc == CURLE_WRITE_ERROR && s.full) rc = CURLE_OK;
  trace_complete(s, rc, rc == CURLE_OK ? 0 : FromCurl(rc, s.error, s.lastResponse).code);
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
  // The result ends at the read's first null byte, as a text does.
  else t.result.assign(s.data.c_str());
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
