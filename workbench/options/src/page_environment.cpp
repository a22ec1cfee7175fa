/*
 * Writes the environment group one entry per line and reads either stored form back, bringing both
 * into one NUL-separated block that FromBlock splits into entries.
 */
#include "wboptions/page_environment.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"
#include "wbhelpers/archive.h"

namespace wb {

void CPageEnvironment::Serialize(TextLineWriter& out) const {
  CPageBase::Serialize(out);
  std::size_t size = group_.BlockSize();
  out.WriteLine("iSize=" + std::to_string(size));
  for (const CEnvironment& e : group_.entries()) out.WriteLine(plat::U16ToUtf8(e.Text()));
  out.WriteLine("-endgroup-");
  out.WriteLine("-endobj-");
}

std::u16string CPageEnvironment::ReadLineBlock(TextLineReader& in, const std::string& path) {
  std::u16string block;
  // Each line gets a NUL in place of its line end, so A=1 and B=2 become "A=1\0B=2\0", the form
  // FromBlock walks.
  for (std::string line; (line = ReadReportedLine(in, path, "PageEnvironment")) != "-endgroup-";) {
    block += plat::Utf8ToU16(line);
    block += u'\0';
  }
  // Entries past the reader's block are cut off there, as the block would be.
  if (block.size() > kBlockChars - 1) block.resize(kBlockChars - 1);
  return block;
}

void CPageEnvironment::Serialize(TextLineReader& in, const std::string& path) {
  CPageBase::Serialize(in, path);
  long size = 0;
  for (std::string line; (line = in.ReadLine()) != "-endobj-";) {
    auto [key, value] = SplitKeyValue(line);
    if (key == "iSize") size = std::atol(value.c_str());
    // Catches a zero or non-numeric iSize and also a first line with another key, since size is
    // then still 0.
    if (size == 0) throw ArchiveError(kArchiveInvalidFormat);
    // Version "101" takes the raw branch, which reads at most kBlockChars characters; the line
    // branch does not use the size.
    std::u16string block =
        fileVersion_.compare("102") < 0
            ? in.ReadRaw(std::min<std::size_t>(static_cast<std::size_t>(std::max(size, 0L)), kBlockChars))
            : ReadLineBlock(in, path);
    group_ = CEnvironmentGroup::FromBlock(block);
  }
}

}  // namespace wb
