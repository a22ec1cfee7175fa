// A hub server: a listener and one event-loop thread that accepts, reads
// and serves its clients' requests. Connections go into the process's table
// and the requests to the process's resources, so every server of a process
// serves the same names, variables and semaphores.
#pragma once
#include "hub_settings.h"
#include "server_connections.h"
#include "server_resources.h"
#include "socket_loop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace hub {

struct ServerOptions {
  std::uint32_t address = 0x7F000001;   // host byte order
  std::uint16_t port = 2222;
  LoopLimits limits = DefaultLimits();
  VariableLimits variables;

  // The limits of a server: connections that send nothing give way to new
  // ones and never take the last few slots of the connection table.
  static LoopLimits DefaultLimits();
};

// A server's options as the settings give them (address and port aside).
ServerOptions ServerOptionsOf(const HubSettings& settings);

class HubServer final : private SocketHandler {
 public:
  explicit HubServer(HubLog* log);
  ~HubServer() override;

  // False with *error set (the text the caller reports).
  bool Start(const ServerOptions& options, std::string* error);
  // Closes the listener and this server's connections; the resources stay.
  void Stop();
  bool Started() const { return loop_ != nullptr; }
  int Port() const { return port_; }
  // Told when the loop thread starts (true) and ends (false).
  void SetLoopObserver(std::function<void(bool)> observer) { observer_ = std::move(observer); }

 private:
  bool AcceptConnection(const ConnectionPtr& conn) override;
  bool WantsText() const override { return false; }
  void RouteMessage(HubConnection& conn, MessageParser& m, std::string_view raw) override;
  bool HandleFailedMessage(HubConnection& conn, MessageParser& m) override;
  void ConnectionClosed(HubConnection& conn, CloseReason reason) override;
  void LoopStarted() override;
  void LoopFinished() override;

  HubLog* log_;
  std::unique_ptr<SocketLoop> loop_;
  int port_ = 0;
  std::function<void(bool)> observer_;
  ServerConnectionListMgr& connections_ = ServerConnectionListMgr::Shared();
  ServerResourceMgr& resources_ = ServerResourceMgr::Shared();
};

}  // namespace hub
