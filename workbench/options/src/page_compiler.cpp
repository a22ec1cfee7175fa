/*
 * Stores a command page as key lines between the base class's "Page=" line and "-endobj-", and
 * reads them back by key in whatever order they come.
 */
#include "wboptions/page_compiler.h"

#include "wbhelpers/archive.h"

namespace wb {
namespace {

const char* Flag(bool b) { return b ? "TRUE" : "FALSE"; }

}  // namespace

void CPageCompiler::Serialize(TextLineWriter& out) const {
  CPageBase::Serialize(out);
  out.WriteLine(std::string("bHide=") + Flag(bHide));
  out.WriteLine(std::string("bDebugLogging=") + Flag(bDebugLogging));
  out.WriteLine("strCompile=" + strCompile);
  out.WriteLine("strPrecompile=" + strPrecompile);
  out.WriteLine("-endobj-");
}

void CPageCompiler::Serialize(TextLineReader& in, const std::string& path) {
  CPageBase::Serialize(in, path);
  // A missing "-endobj-" ends in the exception ReadLine throws at the end of the file; a key that
  // is absent leaves its member as it was.
  for (std::string line; (line = in.ReadLine()) != "-endobj-";) {
    auto [key, value] = SplitKeyValue(line);
    if (key == "bHide")
      bHide = value == "TRUE";
    else if (key == "bDebugLogging")
      bDebugLogging = value == "TRUE";
    else if (key == "strCompile")
      strCompile = value;
    else if (key == "strPrecompile")
      strPrecompile = value;
    else
      throw ArchiveError(kArchiveInvalidFormat);
  }
}

}  // namespace wb
