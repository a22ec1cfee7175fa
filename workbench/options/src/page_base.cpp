/*
 * Writes and checks the "Page=" line that the derived pages' sections begin with, and supplies the
 * line read that shows a failure before passing it on.
 */
#include "wboptions/page_base.h"

#include "platform/text.h"
#include "wbhelpers/archive.h"

namespace wb {

std::string PageTypeName(int type) {
  switch (type) {
    case kBasePage: return "Base Page";
    case kCompilerPage: return "Compiler Page";
    case kRuntimePage: return "Runtime Page";
  }
  return plat::Format("?Type%d?", type);
}

std::string ReadReportedLine(TextLineReader& in, const std::string& path, const char* context) {
  try {
    return in.ReadLine();
  } catch (const ArchiveError& e) {
    ReportArchiveError(e, true, path, context);
    throw;
  }
}

// PageType is virtual, so a derived page's own type name is written here.
void CPageBase::Serialize(TextLineWriter& out) const { out.WriteLine("Page=" + PageTypeName(PageType())); }

void CPageBase::Serialize(TextLineReader& in, const std::string& path) {
  if (SplitKeyValue(ReadReportedLine(in, path, "PageBase")).first != "Page")
    throw ArchiveError(kArchiveInvalidFormat);
}

}  // namespace wb
