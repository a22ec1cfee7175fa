// A hub server run by the object: listens where the settings say (the
// loopback address unless set otherwise) and serves the process's tables.
#include "nxcomm_hub.h"

#include "hub_messages.h"
#include "hubobj.h"
#include "net/socket.h"

namespace hub {

// Starts at most one server per object: a second call is logged and ignored, even with another
// port. Port 0 selects the port from the settings.
void NXCommHub::DoStartHubServer(long port) {
  if (server_) {
    HUB_DETAIL(log_, "DoStartHubServer() entered: Server already started");
    return;
  }
  HUB_DETAIL(log_, "DoStartHubServer() entered: Port=%ld", port);
  if (port > kMaxPort || port < 0) {
    errors_.Set(CSE_BadPar, "DoStartHubServer: Invalid Server IP Port: %ld", port);
    return;
  }
  ServerOptions options = ServerOptionsOf(settings_);
  if (!net::ParseIPv4(settings_.listenAddr, &options.address)) {
    errors_.Set(CSE_BadPar, "DoStartHubServer: Invalid Server IP Address: %s", settings_.listenAddr.c_str());
    return;
  }
  options.port = static_cast<std::uint16_t>(port ? port : settings_.serverPort);
  server_ = std::make_unique<HubServer>(log_);
  HWND window = window_;
  // Installed before Start so the first report is not missed. The flag is set before the message
  // is posted, because the message wakes the wait below, which then reads the flag.
  server_->SetLoopObserver([this, window](bool running) {
    serverRunning_ = running;
    PostMessage(window, running ? HUB_WRITER_READY : HUB_WRITER_FINISHED, kServerWriter, 0);
  });
  std::string error;
  if (!server_->Start(options, &error)) {
    // Dropping the failed server lets a later call try again instead of finding it already
    // started.
    server_.reset();
    errors_.Set(CSE_Err, "%s", error.c_str());
    return;
  }
  WaitForChildThread(static_cast<int>(kServerWriter), true, kThreadWait);
  HUB_DETAIL(log_, "DoStartHubServer: Server socket initialized on port %d", server_->Port());
}

// Does nothing without a server. The server is stopped before it is destroyed, as its observer
// holds a pointer to this object.
void NXCommHub::DoStopHubServer() {
  if (!server_) return;
  server_->Stop();
  server_.reset();
  serverRunning_ = false;
}

}  // namespace hub
