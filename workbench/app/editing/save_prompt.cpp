/*
 * Asks whether to save before something closes and turns the answer into "may go on" or "stay
 * open". Ask() is shared by documents and the project, which differ only in the save function they
 * pass.
 */
#include "save_prompt.h"

#include "platform/debug.h"
#include "platform/text.h"
#include "shell_services.h"

namespace wb {
namespace {

bool Ask(const std::string& name, const std::function<bool()>& save) {
  const std::string text = plat::Format("Save changes to %s?", name.c_str());
  switch (MessageBox(0, text.c_str(), "workbench", MB_YESNOCANCEL | MB_ICONWARNING)) {
    // A failed save returns false, so the close stops and the changes are kept.
    case IDYES: return save();
    case IDNO: return true;
    default: return false;
  }
}

}  // namespace

bool SaveModified(ProgramDocument& doc) {
  if (!doc.modified()) return true;
  const std::string name = doc.path().empty() ? std::string("Untitled") : doc.path();
  return Ask(name, [&doc] { return doc.SaveDocument(); });
}

bool SaveModifiedProject(const std::string& name, bool modified, const std::function<bool()>& save) {
  return !modified || Ask(name, save);
}

}  // namespace wb
