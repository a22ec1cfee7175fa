/*
 * Ties one event loop to the tables shared by the process. Start opens the listener, passes the
 * options on and starts the loop, which then reaches this object through SocketHandler. A
 * connection enters the table, its messages go to the resources by type, method and scheme, and
 * its closing undoes the registration. Stop ends the loop, while the tables live on.
 */
#include "hub_server.h"

#include "failed_message.h"
#include "hub_utf8.h"
#include "net/socket.h"

namespace hub {
namespace {

// Enough for a burst of clients connecting at once.
constexpr int kListenBacklog = 128;
// Slots of the connection table that connections yet to send a request
// cannot take.
constexpr int kSlotsForRequests = 16;
// Answers queued in the kernel for one client, beside its own FIFO.
constexpr int kSendBufferBytes = 64 * 1024;

}  // namespace

// The first-request time comes from a default HubSettings, so a server started without settings
// agrees with one started from unchanged settings.
LoopLimits ServerOptions::DefaultLimits() {
  LoopLimits limits;
  limits.firstRequestTimeout = std::chrono::seconds(HubSettings{}.firstRequestTimeout);
  limits.maxSilent = kMaxServerConnections - kSlotsForRequests;
  limits.sendBufferBytes = kSendBufferBytes;
  return limits;
}

// Starts from the defaults, so maxSilent and sendBufferBytes keep their values from DefaultLimits.
// maxQuietPeriod is used twice, for partialTimeout and for keepAliveSeconds.
ServerOptions ServerOptionsOf(const HubSettings& settings) {
  ServerOptions options;
  options.limits.sendTimeout = std::chrono::seconds(settings.sendTimeout);
  options.limits.partialTimeout = std::chrono::seconds(settings.maxQuietPeriod);
  options.limits.firstRequestTimeout = std::chrono::seconds(settings.firstRequestTimeout);
  options.limits.keepAliveSeconds = settings.maxQuietPeriod;
  options.variables.upperBound = static_cast<std::uint32_t>(settings.variableUpperBound);
  options.variables.totalBytes = static_cast<std::size_t>(settings.variableTotalBytes);
  options.variables.count = static_cast<std::size_t>(settings.variableCount);
  options.variables.valueBytes = static_cast<std::size_t>(settings.variableValueBytes);
  return options;
}

HubServer::HubServer(HubLog* log) : log_(log) {}

HubServer::~HubServer() { Stop(); }

bool HubServer::Start(const ServerOptions& options, std::string* error) {
  // While the loop exists a further Start reports success and ignores its options; they take
  // effect only after a Stop.
  if (loop_) return true;
  int fd = net::TcpListen(options.address, options.port, kListenBacklog);
  if (fd < 0) {
    *error = "Could not bind Server socket to Server port " + std::to_string(options.port) + ", WS error " +
             std::to_string(net::LastError());
    return false;
  }
  // The port is read back from the socket, so Port() is right even when port 0 let the system
  // choose one.
  port_ = net::BoundPort(fd);
  // The resources are shared, so these limits also replace those set by another server of the
  // process.
  resources_.SetVariableLimits(options.variables);
  // SocketHandler is a private base, so the conversion must be made inside this class; make_unique
  // could not make it.
  SocketHandler& handler = *this;
  loop_ = std::make_unique<SocketLoop>(handler, log_, options.limits, false);
  loop_->SetListener(fd);
  if (!loop_->Start()) {
    loop_.reset();
    *error = "DoStartHubServer: Could not start Server Reader thread";
    return false;
  }
  HUB_DETAIL(log_, "Server listening for new connections on socket %d", fd);
  return true;
}

void HubServer::Stop() {
  if (!loop_) return;
  loop_->Stop();
  loop_.reset();
  port_ = 0;
}

bool HubServer::AcceptConnection(const ConnectionPtr& conn) {
  if (connections_.AddNewConnection(conn, log_)) return true;
  HUB_ERROR(log_, LOG_Enabled, "Error adding incoming socket to list, dropping connection");
  return false;
}

void HubServer::RouteMessage(HubConnection& conn, MessageParser& m, std::string_view raw) {
  // Only a variable's value is read as text; a forwarded body goes on as
  // received.
  if (m.type == MSG_REQUEST && m.requestUri.Scheme() == SCHEME_VAR) m.DecodeText(raw);
  if (m.type == MSG_RESPONSE) resources_.HandleClientResponse(conn, m, log_);
  else if (m.method == METHOD_REGISTER) resources_.HandleRegister(conn, m, log_);
  else resources_.HandleRequest(conn, m, raw, log_);
}

bool HubServer::HandleFailedMessage(HubConnection& conn, MessageParser& m) {
  // The qualified name selects the free function; without it the call would find this member.
  return hub::HandleFailedMessage(conn, m, log_);
}

void HubServer::ConnectionClosed(HubConnection& conn, CloseReason reason) {
  // The name must be fetched here, as the table forgets it. It is empty for a connection that
  // never registered, and the release below then does nothing.
  std::u16string name = connections_.RemoveConnection(conn);
  resources_.ForgetForwardsTo(conn);
  HUB_DETAIL(log_, "Socket %d from Client %s has disconnected", conn.SocketNumber(), ToUtf8(name).c_str());
  // When the server itself stops, clients keep their semaphores under their names.
  if (reason != CloseReason::Stopped) resources_.ReleaseClientSemaphores(name, log_);
}

void HubServer::LoopStarted() {
  if (observer_) observer_(true);
}

void HubServer::LoopFinished() {
  if (observer_) observer_(false);
}

}  // namespace hub
