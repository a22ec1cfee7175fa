// The common part of the option pages: the page type and the "Page=" line
// that opens each page's section in the project file.
#pragma once
#include <string>

#include "wbhelpers/text_lines.h"

namespace wb {

enum PageType { kBasePage = 1, kCompilerPage = 2, kRuntimePage = 3 };

// "Base Page", "Compiler Page", "Runtime Page"; "?Type%d?" for others.
std::string PageTypeName(int type);

class CPageBase {
 public:
  virtual ~CPageBase() = default;
  virtual int PageType() const { return kBasePage; }
  const std::string& caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }

  // Writes "Page=" and the type name.
  virtual void Serialize(TextLineWriter& out) const;
  // Reads the "Page=" line (its value is not checked). A read failure is
  // shown for 'path' and passed on; another key is kArchiveInvalidFormat.
  virtual void Serialize(TextLineReader& in, const std::string& path);

 private:
  std::string caption_;
};

// Reads one line; a failure is shown in the archive failure box with the
// context text and passed on.
std::string ReadReportedLine(TextLineReader& in, const std::string& path, const char* context);

}  // namespace wb
