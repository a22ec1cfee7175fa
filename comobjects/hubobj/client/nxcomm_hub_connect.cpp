// The engine's life, the connection to a hub server and the registration of
// the instance name.
#include "nxcomm_hub.h"

#include "hub_messages.h"
#include "hub_utf8.h"
#include "hubobj.h"
#include "net/socket.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <cerrno>

namespace hub {
namespace {

constexpr char kKeepAliveKey[] = "Software\\Halvern\\Velim\\NetworkHub";
constexpr char kKeepAliveValue[] = "KeepAliveTime";

// Whitespace, ':' and '@' may not appear in a name. '!' is not among them, so the leading mark
// that DoSetName handles passes validation.
bool is_name_breaker(char16_t c) {
  return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u' ' || c == u':' || c == u'@';
}

}  // namespace

// The reader keeps references to the list and both queues, so these members must stay declared
// before it in the class.
NXCommHub::NXCommHub(HubLog* log, ObjectErrors& errors, HubEvents& events, HWND window, int instanceSlot)
    : log_(log),
      errors_(errors),
      events_(events),
      window_(window),
      instanceSlot_(instanceSlot),
      settings_(ReadHubSettings(log)),
      responses_(log),
      messages_(log),
      clientList_(log),
      reader_(clientList_, responses_, messages_, log) {}

NXCommHub::~NXCommHub() { TerminateHub(); }

std::string NXCommHub::Name8() const { return ToUtf8(ownName_); }
std::string NXCommHub::QueueName8() { return ToUtf8(messages_.ClientName()); }

// Resets the fields to the unconnected state but closes no socket and stops no thread, which is
// why DoReset disconnects first. The msgEventsEnabled_ setting is left as it was.
bool NXCommHub::InitializeHub() {
  connectionEvents_ = false;
  connectionName_.clear();
  host_.clear();
  port_ = 0;
  ownName_.clear();
  waitingForResponse_ = waitingForMessage_ = false;
  clientList_.SetNotifyWnd(window_);
  messages_.SetClientName({});
  responses_.Clear();
  transactions_.Initialize(log_, instanceSlot_);
  return true;
}

void NXCommHub::TerminateHub() {
  // The loop is tested as well, because a lost connection has already left the list while its loop
  // object still has to be stopped and released.
  if (IsConnectedToServer() || loop_) DoHubServerDisconnect();
  if (server_) DoStopHubServer();
}

bool NXCommHub::IsConnectedToServer() {
  // A name alone is not enough: the socket thread drops the list entry when the connection closes,
  // but connectionName_ stays set until a disconnect or reset.
  return !connectionName_.empty() && clientList_.ConnectionExists(connectionName_);
}

bool NXCommHub::ValidateName(const std::u16string& name, const char* operation, const char* kind) {
  if (name.empty()) {
    errors_.Set(CSE_BadPar, "%s: %s Name must be at least 1 character", operation, kind);
    return false;
  }
  if (name.size() > kInstanceNameChars) {
    errors_.Set(CSE_BadPar, "%s: %s Name too large (%d characters), must be at most %d characters", operation, kind,
                static_cast<int>(name.size()), static_cast<int>(kInstanceNameChars));
    return false;
  }
  for (char16_t c : name) {
    if (is_name_breaker(c)) {
      errors_.Set(CSE_BadPar, "%s: %s Name (%s) contains invalid characters", operation, kind, ToUtf8(name).c_str());
      return false;
    }
  }
  return true;
}

NXCHUri NXCommHub::Uri(std::uint8_t scheme, const std::u16string& name) const {
  return NXCHUri(scheme, host_, name, port_);
}

bool NXCommHub::Send(const NXCHRequest& request) {
  // The pointer from GetConnection is a temporary that lasts until SendRequest returns, so the
  // list dropping its entry meanwhile does not release this one. Without a listed connection, null
  // is passed.
  return transactions_.SendRequest(request, clientList_.GetConnection(connectionName_).get());
}

// The keep-alive idle time is the user's setting, kept in the per-user
// store; the socket itself gets it directly.
void NXCommHub::WriteKeepAliveSetting() {
  // The setting is in seconds and the stored value in milliseconds, so 60 is written as 60000.
  DWORD ms = static_cast<DWORD>(settings_.maxQuietPeriod) * 1000;
  if (!plat::RegSetDword(HKEY_CURRENT_USER, kKeepAliveKey, kKeepAliveValue, ms))
    errors_.Set(CSE_Err, "Could not update the TCP/IP KeepAliveTime Registry parameter");
}

// Runs from checking the parameters through the TCP connect to starting the socket thread. An
// empty address or a port of 0 takes the value from the settings. Failures are reported through
// errors_, and callers test IsConnectedToServer afterwards.
void NXCommHub::DoHubServerConnect(const std::string& address, long port) {
  std::string addr = address.empty() ? settings_.serverAddr : address;
  std::uint32_t ip = 0;
  if (!net::ParseIPv4(addr, &ip)) {
    errors_.Set(CSE_BadPar, "DoHubServerConnect: Invalid Server IP Address: parameter=%s INI variable (%s)",
                address.c_str(), settings_.serverAddr.c_str());
    return;
  }
  if (port > kMaxPort || port < 0) {
    errors_.Set(CSE_BadPar, "DoHubServerConnect: Invalid Server IP Port: %ld", port);
    return;
  }
  if (port == 0) port = settings_.serverPort;
  std::string name = addr + ":" + std::to_string(port);
  // A live connection of the same name is reused: only the current name, host and port are set,
  // and no second socket is opened.
  if (clientList_.ConnectionExists(name)) {
    HUB_WARNING(log_, LOG_Detailed, "DoHubServerConnect: Already Connected to %s", name.c_str());
    connectionName_ = name;
    host_ = addr;
    port_ = static_cast<std::uint16_t>(port);
    return;
  }

  int fd = net::TcpConnectStart(ip, static_cast<std::uint16_t>(port));
  if (fd < 0) {
    int err = net::LastError();
    if (err == ECONNREFUSED) errors_.Set(CSE_Err, "Connection to %s refused", addr.c_str());
    else errors_.Set(CSE_Err, "connect() to %s failed. (WSAGetLastError() returned %d)", addr.c_str(), err);
    return;
  }
  HUB_DETAIL(log_, "SOCKET()=%d", fd);
  if (!net::SetLingerZero(fd))
    HUB_SOCKET_ERROR(log_, LOG_Enabled, net::LastError(), "setsockopt() failed for SO_LINGER non-blocking option retval=%d", -1);
  if (!net::SetKeepAlive(fd, settings_.maxQuietPeriod))
    HUB_SOCKET_ERROR(log_, LOG_Enabled, net::LastError(), "setsockopt() failed for SO_KEEPALIVE option retval=%d", -1);
  net::SetNoDelay(fd);
  WriteKeepAliveSetting();
  HUB_DETAIL(log_, "CONNECTION INITIATED FOR SOCKET %d", fd);

  bool connected = false;
  int attempt = 0;
  // Each attempt waits again on the same pending socket; only a timeout leads to another, while a
  // refusal ends the connect at once. The pause is skipped after the last attempt, so 3 attempts
  // of 10 s with a 5 s interval take at most about 40 s.
  while (!connected && attempt < settings_.connectionAttempts) {
    ++attempt;
    net::ConnectResult r = net::TcpConnectWait(fd, settings_.connectionTimeout * 1000);
    HUB_DETAIL(log_, "SELECT RETURNED FOR SOCKET %d", fd);
    if (r == net::ConnectResult::Connected) {
      connected = true;
    } else if (r == net::ConnectResult::TimedOut) {
      if (attempt < settings_.connectionAttempts) Sleep(static_cast<DWORD>(settings_.retryInterval) * 1000);
    } else {
      errors_.Set(CSE_Err, "Connection to %s refused", addr.c_str());
      net::Close(fd);
      return;
    }
  }
  if (!connected) {
    errors_.Set(CSE_Err, "connect() %d Failed attempts to connect to %s.", attempt, addr.c_str());
    net::Close(fd);
    return;
  }

  LoopLimits limits;
  limits.sendTimeout = std::chrono::seconds(settings_.sendTimeout);
  limits.partialTimeout = std::chrono::seconds(settings_.maxQuietPeriod);
  loop_ = std::make_unique<SocketLoop>(reader_, log_, limits, true);
  ConnectionPtr conn = loop_->Adopt(fd, addr);
  // The connection is listed before the thread starts, so a close reported early still finds an
  // entry to remove.
  clientList_.AddNewConnection(name, conn);
  clientList_.SetNotifyWnd(window_);
  HUB_DETAIL(log_, "ADDED SOCKET %d", fd);
  connectionName_ = name;
  host_ = addr;
  port_ = static_cast<std::uint16_t>(port);
  // A failed start takes back the list entry, the loop and the name, so IsConnectedToServer
  // reports false.
  if (!loop_->Start()) {
    errors_.Set(CSE_Err, "DoHubServerConnect: StartClientSocketWriterThread() returned error");
    clientList_.RemoveConnection(*conn);
    loop_.reset();
    connectionName_.clear();
    return;
  }
  // The wait is given in tenths of a second, so 50 means 5 seconds for LoopStarted to report the
  // thread running.
  WaitForChildThread(static_cast<int>(kClientWriter), true, kThreadWait);
  SetMsgEventsWindow(msgEventsEnabled_);
  responses_.SetNotifyWnd(window_);
  HUB_DETAIL(log_, "DoHubServerConnect: Completed connection to %s", name.c_str());
}

// Also works after a lost connection, when only the loop is left. The socket loop is stopped
// before the queues lose their window.
void NXCommHub::DoHubServerDisconnect() {
  if (loop_) {
    loop_->Stop();
    loop_.reset();
  }
  messages_.SetNotifyWnd(0);
  responses_.SetNotifyWnd(0);
  if (connectionName_.empty()) return;
  HUB_DETAIL(log_, "DoHubServerDisconnect(): Disconnecting Client Connection '%s'", connectionName_.c_str());
  connectionName_.clear();
}

void NXCommHub::DoRegisterWithServer(long* count) {
  *count = 0;
  // Registration connects on demand with the address and port from the settings; the second test
  // catches a connect that failed.
  if (!IsConnectedToServer()) DoHubServerConnect({}, 0);
  if (!IsConnectedToServer()) {
    errors_.Set(CSE_Err, "DoRegisterWithServer(%s): Cannot Connect to Server", Name8().c_str());
    return;
  }
  std::uint32_t cseq = transactions_.NextCSeq();
  NXCHRequest reg(METHOD_REGISTER, Uri(SCHEME_CLIENT, {}), Uri(SCHEME_CLIENT, ownName_), cseq, {}, PRIORITY_NORMAL,
                  CONTENT_TEXT, kVersionTag, log_);
  if (!Send(reg)) {
    errors_.Set(CSE_Err, "DoRegisterWithServer(%s) error sending Register Request", Name8().c_str());
    return;
  }
  std::u16string body;
  std::uint16_t status = WaitForFinalResponse(200, cseq, "DoRegisterWithServer", &body, settings_.responseTimeout);
  if (status >= 300) {
    // Status 409 means the name is already taken and gets its own error code; other failures share
    // the general one.
    errors_.Set(status == 409 ? CSE_NotUnique : CSE_Err, "DoRegisterWithServer(%s): received %d failure from server",
                Name8().c_str(), status);
    return;
  }
  // The mark is sent to the server and dropped only once the registration is accepted: "!fax"
  // registers as such and is "fax" from then on. After a failure it stays, so a repeated
  // registration sends it again.
  if (!ownName_.empty() && ownName_[0] == u'!') ownName_.erase(0, 1);
  // The body must be one to nine digits, which fits a 32-bit long. "12" gives 1, then 1 * 10 + 2 =
  // 12; an empty body or "12a" is an error.
  bool numeric = !body.empty() && body.size() <= 9;
  long n = 0;
  for (char16_t c : body) {
    if (c < u'0' || c > u'9') numeric = false;
    else n = n * 10 + (c - u'0');
  }
  if (!numeric) {
    errors_.Set(CSE_Err, "DoRegisterWithServer(%s) error parsing Register response", Name8().c_str());
    return;
  }
  *count = n;
}

void NXCommHub::DoSetName(const std::u16string& name) {
  if (!ValidateName(name, "DoSetName", "Instance")) return;
  // The queue gets the name without its mark, since RouteMessage compares it with the addressee of
  // incoming posts. It is set before registering, so a message that arrives right after acceptance
  // already matches.
  messages_.SetClientName(!name.empty() && name[0] == u'!' ? name.substr(1) : name);
  ownName_ = name;
  long count = 0;
  DoRegisterWithServer(&count);
}

void NXCommHub::DoGetInstanceCount(long* count) {
  // An unnamed object registers under a made-up name; if the next CSeq is 7, that is
  // "_UnregisteredClient_7". The name is kept, so later calls reuse it.
  if (ownName_.empty()) ownName_ = FromUtf8("_UnregisteredClient_" + std::to_string(transactions_.NextCSeq()));
  DoRegisterWithServer(count);
}

// The disconnect and the server stop come before InitializeHub, which clears the connection name
// they work from.
void NXCommHub::DoReset() {
  messages_.Flush();
  DoHubServerDisconnect();
  if (server_) DoStopHubServer();
  InitializeHub();
}

void NXCommHub::DoMsgQueueCount(long* count) {
  if (!count) {
    errors_.Set(CSE_BadPar, "DoMsgQueueCount(): Invalid Null pointer");
    return;
  }
  *count = messages_.GetCount();
}

// Detaching the window stops only the notices; messages are still queued, and attaching it again
// posts one notice if any wait.
void NXCommHub::SetMsgEventsWindow(bool enabled) { messages_.SetNotifyWnd(enabled ? window_ : 0); }

}  // namespace hub
