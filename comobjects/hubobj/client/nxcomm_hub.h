// The engine inside each network hub object: the client connection to a hub
// server with its socket thread, the requests as transactions with their
// waits, the queue of received messages, and a server of its own on demand.
// Everything here runs on the object's thread, which owns the hidden window
// the socket threads post to.
#pragma once
#include "client_connection.h"
#include "client_queue.h"
#include "hub_server.h"
#include "hub_settings.h"
#include "protocol_queue.h"
#include "socket_loop.h"
#include "transaction_mgr.h"

#include "comobject/object_errors.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hub {

// How long a start waits for the hub's thread (tenths of a second), and the
// highest port a setting may name.
constexpr long kThreadWait = 50;
constexpr long kMaxPort = 65535;

// Where the engine's events go: the object fires them to its sinks.
class HubEvents {
 public:
  virtual ~HubEvents() = default;
  virtual void FireMessageReceived(const std::u16string& text, const std::u16string& sender) = 0;
  virtual void FireSemaphoreAcquired(const std::u16string& name) = 0;
  virtual void FireConnectionLost() = 0;
};

class NXCommHub {
 public:
  NXCommHub(HubLog* log, ObjectErrors& errors, HubEvents& events, HWND window, int instanceSlot);
  ~NXCommHub();
  NXCommHub(const NXCommHub&) = delete;
  NXCommHub& operator=(const NXCommHub&) = delete;

  bool InitializeHub();
  void TerminateHub();

  // Members of the object.
  void DoHubServerConnect(const std::string& address, long port);
  void DoHubServerDisconnect();
  void DoSetName(const std::u16string& name);
  void DoGetInstanceCount(long* count);
  void DoReset();
  void DoMsgQueueCount(long* count);
  void DoMsgQueueFlush() { messages_.Flush(); }
  void SetMsgEventsWindow(bool enabled);
  void SetMsgEventsEnabled(bool enabled) { msgEventsEnabled_ = enabled; }
  bool MsgEventsEnabled() const { return msgEventsEnabled_; }
  void SetConnectionEvents(bool enabled) { connectionEvents_ = enabled; }
  void DoMsgSend(const std::u16string& name, const std::u16string& text, int priority);
  void DoMsgGet(long timeout, long* result);
  void DoVarDim(const std::u16string& name, long count);
  void DoVarGet(const std::u16string& name, long index, std::u16string* value);
  void DoVarSet(const std::u16string& name, const std::u16string& value, long index);
  void DoSemSetWait(const std::u16string& name);
  void DoSemSetNoWait(const std::u16string& name, bool* acquired);
  void DoSemAbortWait(const std::u16string& name);
  void DoSemClear(const std::u16string& name);
  void DoStartHubServer(long port);
  void DoStopHubServer();

  const ClientMessage& LastMessage() const { return last_; }
  // A message of the socket threads, dispatched to the hidden window.
  void OnHiddenWndUserMsg(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  struct WaitFrame {
    UINT_PTR timer;
    bool expired;
  };
  enum class WaitEnd { Done, TimedOut, Aborted, Failed };

  bool IsConnectedToServer();
  bool ValidateName(const std::u16string& name, const char* operation, const char* kind);
  void DoRegisterWithServer(long* count);
  bool Send(const NXCHRequest& request);
  NXCHUri Uri(std::uint8_t scheme, const std::u16string& name) const;
  void WriteKeepAliveSetting();

  // Pumps the hidden window's messages until 'done' holds, the wait's
  // timer (ms; 0 none) runs out, the connection is lost or a quit arrives.
  template <class Done>
  WaitEnd Pump(Done done, DWORD timeoutMs, const char* what);
  bool WaitForResponse(std::uint32_t cseq, int timeoutSeconds, bool* timedOut);
  bool ResponseReceived(std::uint32_t cseq, std::uint16_t* status, std::u16string* body);
  std::uint16_t WaitForFinalResponse(std::uint16_t minimum, std::uint32_t cseq, const char* request,
                                     std::u16string* body, int timeoutSeconds);
  bool WaitForMessage(long timeout, bool* timedOut);
  bool WaitForChildThread(int which, bool running, long timeout);
  void OnFinalResponse(std::uint8_t method, std::uint32_t cseq);
  std::string Name8() const;
  std::string QueueName8();

  HubLog* log_;
  ObjectErrors& errors_;
  HubEvents& events_;
  HWND window_;
  int instanceSlot_;
  const HubSettings& settings_;

  TransactionMgr transactions_;
  ProtocolQueueMgr responses_;
  ClientQueueMgr messages_;
  ClientConnectionListMgr clientList_;
  ClientSocketReader reader_;
  std::unique_ptr<SocketLoop> loop_;
  std::unique_ptr<HubServer> server_;
  std::atomic<bool> serverRunning_{false};

  std::u16string ownName_;
  std::string connectionName_;
  std::string host_;
  std::uint16_t port_ = 0;
  bool msgEventsEnabled_ = true;
  bool connectionEvents_ = false;
  ClientMessage last_;
  bool waitingForResponse_ = false;
  bool waitingForMessage_ = false;
  std::vector<WaitFrame*> waits_;
};

}  // namespace hub
