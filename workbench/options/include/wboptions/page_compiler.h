// The command pages of the project options: the compiler page and the
// runtime page, each an optional command run first and the main command.
#pragma once
#include <string>

#include "wboptions/page_base.h"

namespace wb {

class CPageCompiler : public CPageBase {
 public:
  // Any kind but kCompilerKind makes a runtime page.
  static constexpr int kCompilerKind = 0;
  static constexpr int kRuntimeKind = 5008;

  explicit CPageCompiler(int kind = kCompilerKind) : kind_(kind) {}

  int PageType() const override { return kind_ == kCompilerKind ? kCompilerPage : kRuntimePage; }
  int kind() const { return kind_; }

  void Serialize(TextLineWriter& out) const override;
  // Lines up to "-endobj-"; the flags are true only for the text "TRUE";
  // any other key is kArchiveInvalidFormat.
  void Serialize(TextLineReader& in, const std::string& path) override;

  bool bHide = true;
  bool bDebugLogging = true;
  std::string strPrecompile;
  std::string strCompile;

 private:
  int kind_;
};

}  // namespace wb
