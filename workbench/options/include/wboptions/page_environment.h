// The environment page: one environment group and its section of the
// project file ("iSize=" with the block size, the entries, "-endgroup-").
#pragma once
#include <string>

#include "wboptions/environment.h"
#include "wboptions/page_base.h"

namespace wb {

class CPageEnvironment : public CPageBase {
 public:
  // A stored group is read back into a block of this many characters.
  static constexpr std::size_t kBlockChars = 8192;

  void SetFileVersion(std::string version) { fileVersion_ = std::move(version); }
  const CEnvironmentGroup& group() const { return group_; }
  void SetGroup(CEnvironmentGroup group) { group_ = std::move(group); }

  void Serialize(TextLineWriter& out) const override;
  // Files of a version below "102" (compared as text) hold the block raw;
  // later ones one line per entry up to "-endgroup-".
  void Serialize(TextLineReader& in, const std::string& path) override;

 private:
  std::u16string ReadLineBlock(TextLineReader& in, const std::string& path);

  CEnvironmentGroup group_;
  std::string fileVersion_;
};

}  // namespace wb
