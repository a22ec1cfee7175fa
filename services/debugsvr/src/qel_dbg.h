// The server's one debugger object: each workbench call becomes a call of
// the library's export, with the outcome as the reply's result. The runtime
// runs on a thread of its own from StartPymThread to DebuggerStop.
#pragma once
#include <memory>
#include <thread>

#include "debug_library.h"
#include "debugwire/calls.h"

namespace debugsvr {

class QelDbg {
 public:
  explicit QelDbg(const DebugLibrary& library) : lib_(library) {}
  ~QelDbg();
  QelDbg(const QelDbg&) = delete;
  QelDbg& operator=(const QelDbg&) = delete;

  // 'fd' is the descriptor that came with the request (-1 none); the call
  // takes it over.
  dbgwire::Reply Handle(const dbgwire::Request& r, int fd);

 private:
  std::int32_t StartPymThread(const dbgwire::Text& settings);
  std::int32_t DebuggerStart(const dbgwire::Text& dir, int fd, std::int32_t& maxBytes);
  std::int32_t DebuggerStop();
  std::int32_t StartTask(const dbgwire::Request& r, bool load);
  std::int32_t Value(const dbgwire::Request& r, std::u16string& text);

  const DebugLibrary& lib_;
  std::unique_ptr<std::thread> runtime_;
};

}  // namespace debugsvr
