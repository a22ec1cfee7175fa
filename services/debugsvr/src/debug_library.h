// The engine's debugging build as the server holds it: loaded from the path
// QEL.INI [DLLs] Debug names, its exports bound by name in table order. A
// missing export is no error: its methods answer dbg::kDbgNoExport.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "debugwire/dbg_exports.h"
#include "engine/start.h"

namespace debugsvr {

class DebugLibrary {
 public:
  // False with the text to show when QEL.INI names no library or it does not load.
  bool Load(std::string& error);
  PymDllStartFn Start() const { return start_; }
  template <dbg::Export E>
  typename dbg::ExportFn<E>::type Get() const {
    return reinterpret_cast<typename dbg::ExportFn<E>::type>(rows_[static_cast<std::size_t>(E)]);
  }
  // The export's result, or dbg::kDbgNoExport without it.
  template <dbg::Export E, class... Args>
  std::int32_t Call(Args... args) const {
    auto fn = Get<E>();
    return fn ? fn(args...) : dbg::kDbgNoExport;
  }

 private:
  PymDllStartFn start_ = nullptr;
  std::array<void*, dbg::kExportCount> rows_{};
};

}  // namespace debugsvr
