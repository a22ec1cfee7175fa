// The save prompt before a modified document or project closes: Yes saves,
// No closes without saving, Cancel keeps it open.
#pragma once
#include <functional>
#include <string>

namespace wb {

class ProgramDocument;

// True when the close may go on: nothing to save, saved, or No.
bool SaveModified(ProgramDocument& doc);
// The same for the project, 'save' writing it.
bool SaveModifiedProject(const std::string& name, bool modified, const std::function<bool()>& save);

}  // namespace wb
