// Parts of the workbench an installation hides through sections of
// QEL.INI: each section names elements of one kind, one per line. Unknown
// names are reported and ignored. Of the known elements only the Project
// menu has a visible effect; the others are accepted for the installations
// that list them.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace wb {

class CHideUI {
 public:
  // Reads the configuration once (later calls return at once); false when
  // the table of elements cannot be made.
  bool Init(const std::string& iniFile = "QEL.INI");
  // 'hidden' is true only for a known element the configuration hides.
  // False only after an internal fault.
  bool GetHiddenState(const std::string& kind, const std::string& name, bool& hidden) const;
  // The positions of the top-level menus to delete, highest first, so the
  // caller can delete them in that order.
  std::vector<int> MenusToRemove(const std::vector<std::string>& titles);
  bool anyHidden() const { return anyHidden_; }

 private:
  bool initialised_ = false;
  bool anyHidden_ = true;
  std::map<std::pair<std::string, std::string>, bool> hideable_;
};

}  // namespace wb
