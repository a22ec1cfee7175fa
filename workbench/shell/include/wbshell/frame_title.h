// The main window's title: the project's title, then " - " and the active
// document's title when a document window is active and not maximised,
// else (maximised) the active window's own title.
#pragma once
#include <string>

namespace wb {

struct TitleParts {
  std::string project;         // empty without a project
  bool childActive = false;
  bool childMaximized = false;
  std::string documentTitle;   // of the active child's document
  std::string childTitle;      // the active child window's own text
};

std::string FrameTitle(const TitleParts& parts);

}  // namespace wb
