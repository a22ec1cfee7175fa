/*
 * Opens a program's symbol file on the first request and remembers the outcome, so a failed open
 * is never retried.
 */
#include "kx/kxfile.h"
#include "wbtasks/debug_task.h"

namespace wb {

CPymProg::CPymProg(std::string name) : name_(std::move(name)) {}
CPymProg::~CPymProg() = default;

bool CPymProg::LoadSymbols() {
  if (tried_) return kx_ != nullptr;
  tried_ = true;
  auto kx = std::make_unique<CKxFile>();
  if (!kx->Open(name_)) return false;
  kx->LoadSymbolTable();
  kx_ = std::move(kx);
  return true;
}

CKxFile* CPymProg::kxFile() const { return kx_.get(); }

}  // namespace wb
