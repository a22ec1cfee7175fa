// Export of the profile window's text or of the saved changes to a file.
#pragma once
#include <string>

#include "profile_line_op.h"

namespace profedit {

// Every line of the document, cut to the export's line limit, each followed
// by a line feed.
bool ExportProfileText(const ProfileDoc& doc, const std::string& file);
// A copy of the change list; nothing to export is told, and no file made.
bool ExportSavedChanges(const std::string& file);

}  // namespace profedit
