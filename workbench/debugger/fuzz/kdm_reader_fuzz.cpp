// Any bytes on the KDM pipe, read as the workbench's reader reads them and
// dispatched to windows that take every message, and any bytes as a call or
// a reply of the server's protocol. Under the sanitizers a read out of
// bounds or a leak fails the run.
#include <testing/fuzz_target.h>

#include "debugger/kdm_dispatch.h"
#include "debugger/kdm_reader.h"
#include "debugwire/calls.h"

namespace {

struct Windows : KdmTaskView, KdmMainFrame {
  void OnTaskStopped(std::uint32_t, const kdm::StopRecord& s) override { seen += s.task; }
  void OnDebugEvent(const kdm::DebugEvent& e) override {
    for (const auto& f : e.frames) seen += f.args.size();
  }
  void OnRuntimeError(const std::u16string& text) override { seen += text.size(); }
  void OnTaskList(const kdm::TaskList& l) override { seen += l.programs.size() + l.tasks.size(); }
  std::size_t seen = 0;
};

struct DispatchingSink : KdmSink {
  void Deliver(KdmMessage m) override { DispatchKdmMessage(m, &windows, &windows); }
  void Failed(std::string) override {}
  Windows windows;
};

}  // namespace

QEL_FUZZ_TARGET(kdm_reader, "../fuzz/kdm_reader_seeds") {
  KdmMemorySource in({data, size});
  DispatchingSink sink;
  ReadKdmMessages(in, sink);
  dbgwire::DecodeRequest({data, size});
  dbgwire::DecodeReply({data, size});
  return 0;
}
