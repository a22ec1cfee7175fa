// The user's changes against the scan baseline, and their merge into a new
// scan. Both work on whole lines through hash sets: a line is a change when
// no equal line (case ignored) is anywhere in the other file, so moving a
// line is no change.
#pragma once

namespace profedit {

// Writes the change list from the profile text and the scan baseline: the
// profile's new lines as they are, then the baseline's lost lines with "-"
// in front. Build and scan stamps never count.
bool CreateChangeList();

// Writes the merge file: the baseline without the lines the change list
// removes, then the change list's added lines.
bool WriteMergeFile();

}  // namespace profedit
