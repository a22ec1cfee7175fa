// Creation of a new project: the project file, the line database and the
// sample programs copied from the installation, the master program and the
// settings file.
#pragma once
#include <string>

#include "wbproject/project_doc.h"

namespace wb {

// The whole sequence on a new, empty document: false when the first save
// fails (nothing else is then made). Copy failures are reported one by one
// and do not stop it.
bool CreateNewProject(CProjectDoc& doc, const std::string& projectPath, const std::string& installDir);

// The steps, for the window that drives them.
void CopySupportFiles(const CProjectDoc& doc, const std::string& installDir);
bool WriteMasterProgram(CProjectDoc& doc);
bool WriteSettingsFile(CProjectDoc& doc, const std::string& installDir);
// "Error <code name> occurred while attempting to copy <name>".
void ReportCopyError(const std::string& name);

}  // namespace wb
