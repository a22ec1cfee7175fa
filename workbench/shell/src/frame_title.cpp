/*
 * Joins the project and the active child as "project - child", or gives whichever of them is not
 * empty.
 */
#include "wbshell/frame_title.h"

namespace wb {

std::string FrameTitle(const TitleParts& p) {
  if (!p.childActive) return p.project;
  const std::string& child = p.childMaximized ? p.childTitle : p.documentTitle;
  if (p.project.empty()) return child;
  return child.empty() ? p.project : p.project + " - " + child;
}

}  // namespace wb
