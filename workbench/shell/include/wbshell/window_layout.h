// Where a new window goes in the main window's document area. Documents
// cascade from the area's top left, each a title bar's height below and
// right of the one before, at three quarters of the area. The debugger's
// windows share the area: the Tasks window at the top left (a third of the
// width, two thirds of the height), the Variables Watch under it, the
// source windows cascading over the two thirds to the right. Every window
// starts whole inside the area, its title bar too.
#pragma once
#include <vector>

#include "wbshell/frame_settings.h"

namespace wb {

enum class AreaPane { Document, Tasks, Watch, Source };

struct Corner {
  int x = 0, y = 0;
  bool operator==(const Corner&) const = default;
};

// The part of an area of width x height that the pane's windows take.
Rect PaneRegion(AreaPane pane, int width, int height);

// A new window of the pane in an area of width x height: the first cascade
// step of the pane's region whose top-left corner no shown window holds
// ('shown' are the corners of the shown windows), else the step after as
// many as are shown, counted round. 'step' is a title bar's height.
Rect PlaceInPane(AreaPane pane, int width, int height, int step, const std::vector<Corner>& shown);

}  // namespace wb
