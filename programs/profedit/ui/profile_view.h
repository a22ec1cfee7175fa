// The Profile window's view: the editor control's view with the profile
// commands (set one entry, import, find again).
#pragma once
#include <string>

#include "editor/source_view_mfc.h"
#include "profile_document.h"

namespace profedit {

using TextView = editor::CSourceViewMfc<char>;

class CProfEditView : public TextView {
 public:
  CProfEditView(QWidget* parent, CProfEditDoc* doc);
  CProfEditDoc* GetProfileDoc() const;
  // One entry set as one undoable edit; the path becomes the Find Again
  // text (down, case ignored, not whole words).
  bool SetProfileLine(const std::string& path, const std::string& line);
  // A file's text inserted at the caret as one undoable insertion.
  bool ImportFile(const std::string& path);
  // The last search again from the caret or the selection.
  void OnFindAgain();
};

}  // namespace profedit
