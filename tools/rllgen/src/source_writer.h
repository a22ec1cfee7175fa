// The two files of a plug-in: the table file (function table and the entry
// points the engine calls) and the body file for the author to fill in.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "definition_file.h"

namespace rllgen {

// The runtime callbacks bound by name, in the order of the callback list.
extern const std::vector<const char*> kCallbacks;

// "// <name> created by RLLGEN <asctime>" for the file 'name'.
std::string first_line(const std::string& name);
void write_table_file(std::FILE* out, const std::string& name, const std::vector<FunctionDef>& defs);
void write_body_file(std::FILE* out, const std::string& name, const std::vector<FunctionDef>& defs);

}  // namespace rllgen
