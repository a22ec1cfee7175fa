// rllgen: writes the table file and the body file of a plug-in from its
// definition file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "definition_file.h"
#include "source_writer.h"
#include "platform/process.h"

namespace {

using rllgen::FunctionDef;

// The system's text for an error: line breaks as blanks, no trailing blanks
// or dots.
std::string error_text(int err) {
  // Works on a copy, because the text strerror returns belongs to the C library.
  std::string s = std::strerror(err);
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}

// Reports a failed opening itself, so callers only have to test for null and clean up.
std::FILE* open_or_fail(const std::string& name, const char* mode) {
  std::FILE* f = std::fopen(name.c_str(), mode);
  if (!f) std::fprintf(stderr, "Error %ld opening %s, %s\n", static_cast<long>(errno), name.c_str(), error_text(errno).c_str());
  return f;
}

// Gives up after both output files were opened: closes all three streams, deletes the two outputs
// so that no empty files stay behind, and returns the exit status for main to pass on.
int bad_definition(std::FILE* def, std::FILE* table, std::FILE* body, const std::string& tableName,
                   const std::string& bodyName) {
  std::fclose(def);
  std::fclose(table);
  std::fclose(body);
  std::remove(tableName.c_str());
  std::remove(bodyName.c_str());
  std::fprintf(stderr, "Error in .def file\n");
  std::fprintf(stderr, "Each function definition line should be:\n");
  std::fprintf(stderr, "\tFuncName, NrFuncArgs\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  plat::IgnoreFileSizeSignal();
  std::fprintf(stderr, "RLLGEN v6.0\n\n");
  if (argc < 2) {
    std::fprintf(stderr, "Usage:\tRLLGEN DefName[.def] [-o]\n");
    std::fprintf(stderr, "Option -o means OK to overwrite existing file.\n");
    return 1;
  }
  bool overwrite = false;
  // Only the second argument is looked at, and it has to be the overwrite option in either case.
  if (argc > 2) {
    std::string opt = argv[2];
    if (opt != "-o" && opt != "-O") {
      std::fprintf(stderr, "Unknown command line arg '%s'\n", argv[2]);
      return 1;
    }
    overwrite = true;
  }
  std::filesystem::path defPath = argv[1];
  // "plug" becomes "plug.def", while "plug.txt" is kept as it is.
  if (!defPath.has_extension()) defPath += ".def";
  std::filesystem::path base = defPath;
  base.replace_extension();
  // For "plug.def" the outputs are "plug_.cpp" and "plug.cpp_".
  std::string defName = defPath.string(), tableName = base.string() + "_.cpp", bodyName = base.string() + ".cpp_";
  // Both names are checked before either is opened, as opening with "w" empties an existing file.
  if (!overwrite) {
    for (const std::string& out : {tableName, bodyName}) {
      if (std::filesystem::exists(out)) {
        std::fprintf(stderr, "File '%s' already exists\n", out.c_str());
        return 1;
      }
    }
  }
  // The definition file comes first, so a wrong name ends the run before any output is created or
  // emptied.
  std::FILE* def = open_or_fail(defName, "r");
  if (!def) return 1;
  std::FILE* table = open_or_fail(tableName, "w");
  // The body file is not tried once the table file has failed, which leaves a single error
  // message.
  std::FILE* body = table ? open_or_fail(bodyName, "w") : nullptr;
  if (!body) {
    std::fclose(def);
    if (table) std::fclose(table);
    return 1;
  }
  std::vector<FunctionDef> defs = rllgen::read_definitions(def);
  // All definitions are checked before the first write; a single Init entry rejects the whole
  // file.
  for (const FunctionDef& d : defs) {
    if (d.kind == rllgen::Kind::Init) {
      std::fprintf(stderr, "Init function (,i) not supported on Linux\n");
      return bad_definition(def, table, body, tableName, bodyName);
    }
  }
  rllgen::write_table_file(table, tableName, defs);
  rllgen::write_body_file(body, bodyName, defs);
  std::fclose(def);
  // fclose writes out what is still buffered, so a full disk may show only in its result.
  bool written = std::fclose(table) == 0;
  // fclose stands before the && so that the body file is closed even when closing the table file
  // failed.
  written = std::fclose(body) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "Error %ld opening %s, %s\n", static_cast<long>(errno), tableName.c_str(), error_text(errno).c_str());
    return 1;
  }
  std::fprintf(stderr, "%s and %s successfully created\n", tableName.c_str(), bodyName.c_str());
  return 0;
}
