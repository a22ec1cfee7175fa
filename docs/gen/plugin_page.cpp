/*
 * Documents plug-ins by loading the built libraries and asking each for its function table. For a
 * path, the file name is looked up in a fixed list of titles, the library is loaded, its RLLInfo
 * is called, and the returned rows become a Markdown table. The first library that fails ends the
 * section, with the reason in problem.
 */
#include "plugin_page.h"

#include <cstdint>
#include <string_view>

#include "markdown.h"
#include "platform/dynlib.h"

namespace docgen {
namespace {

// A row of a plug-in's function table as the plug-ins lay it out.
struct FunctionRow {
  // Zero or more is an argument count; the negative values are the markers below.
  std::int32_t kind;
  const char* name;
  // Not used for the page, but part of the row's layout: without it the step from one row to the
  // next would be wrong.
  std::uint32_t check;
};
using RllInfoFn = std::int32_t (*)(const void* enginePath, std::uint16_t* count, const FunctionRow** rows,
                                   void* version);

// Markers a plug-in puts in place of a count; they must agree with the values used in the
// plug-ins' tables.
constexpr std::int32_t kAnyCount = -1, kStart = -2, kExit = -3;

struct PluginTitle {
  std::string_view file;
  std::string_view declared;   // the name a program and a settings file give
  std::string_view what;
};

// The texts a function table does not carry. A library handed to docgen needs an entry here, with
// file equal to its file name, or the run stops.
constexpr PluginTitle kTitles[] = {
    {"libhubplug.so", "hubplug.dll",
     "The network hub: a task names itself, connects to a hub server or runs one, sends and "
     "receives messages, shares network variables and takes network semaphores (each call runs "
     "on the task's background thread of the task library)."},
    {"libdbplug.so", "dbplug.dll",
     "Databases: connections, commands with bound parameters and recordsets over SQLite, "
     "PostgreSQL or ODBC, chosen by the connection string."},
    {"libwebplug.so", "webplug.dll",
     "HTTP, HTTPS and FTP transfers on a thread of their own: download to a file, fetch as a "
     "text, upload by FTP; wait for, poll or abort a transfer."},
    {"libfixplug.so", "fixplug.dll", "Decimal arithmetic on texts of digits, without binary rounding."},
    {"libctiplug.so", "ctiplug.dll", "Call control and events of a CTI server through its client library."},
    {"libicrplug.so", "icrplug.dll",
     "Time slots and ring-status events of the switching boards, through the routing service."},
};

// "/build/libdbplug.so" gives "libdbplug.so"; a path without a slash is returned whole.
std::string_view LibraryFileName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

const PluginTitle* TitleOf(std::string_view file) {
  for (const PluginTitle& t : kTitles)
    if (t.file == file) return &t;
  return nullptr;
}

// A kind of 3 gives "3", and -1 gives "any number".
std::string Arguments(std::int32_t kind) {
  if (kind == kAnyCount) return "any number";
  if (kind == kStart) return "none: the engine calls it when it starts the plug-in";
  if (kind == kExit) return "none: the engine calls it when it ends the plug-in";
  return std::to_string(kind);
}

// The checks come before the first write, so a plug-in that fails leaves no half-written part of
// its own.
bool WritePlugin(std::ostream& out, const std::string& path, std::string* problem) {
  const std::string file(LibraryFileName(path));
  const PluginTitle* title = TitleOf(file);
  // The comma expression stores the reason and returns false.
  if (!title) return *problem = file + " has no title in docs/gen/plugin_page.cpp", false;
  RllInfoFn info = nullptr;
  // info starts as null, so the one test below covers both a library that did not load and a
  // missing export.
  BindProc(LoadLibrary(path.c_str()), "RLLInfo", info);
  if (!info) return *problem = path + ": cannot be loaded, or has no RLLInfo", false;
  std::uint16_t count = 0;
  const FunctionRow* rows = nullptr;
  // Room for the version text RLLInfo is given a pointer to; the page does not use it.
  char16_t version[32] = {};
  // Success takes both a zero result and a table; a zero count is accepted and gives a table
  // without rows.
  if (info(nullptr, &count, &rows, version) != 0 || !rows)
    return *problem = path + ": RLLInfo gave no function table", false;
  out << "### " << title->declared << "\n\n"
      << title->what << "\n\n"
      << "Declared with " << Code(std::string("rll \"") + std::string(title->declared) + "\";")
      << " and loaded by the settings file's `[RLLs]`; the library is `lib/qel/" << file << "`.\n\n"
      << "| function | arguments |\n|---|---|\n";
  // A row without a name is still listed, with an empty code span, as Code is not given a null
  // pointer.
  for (std::uint16_t i = 0; i < count; ++i)
    out << "| " << Code(rows[i].name ? rows[i].name : "") << " | " << Cell(Arguments(rows[i].kind)) << " |\n";
  out << "\n";
  return true;
}

}  // namespace

bool WritePluginSection(std::ostream& out, const std::vector<std::string>& libraries, std::string* problem) {
  // Without plug-ins the heading is left out as well, and the page stays as it was.
  if (libraries.empty()) return true;
  out << "\n## Plug-in functions\n\n"
         "Generated from the function table each plug-in gives the compiler and the\n"
         "engine (its `RLLInfo` export), read from the built plug-ins: a function\n"
         "added to a plug-in's table shows here once `docs_update` has run. A plug-in's\n"
         "functions are called like builtins once the program declares the plug-in;\n"
         "the argument count is checked by the compiler, \"any number\" takes what\n"
         "it is given and fills in the defaults of missing arguments.\n\n";
  // On false, out may already hold the heading and earlier plug-ins; docgen's main then exits
  // without saving the page.
  for (const std::string& path : libraries)
    if (!WritePlugin(out, path, problem)) return false;
  return true;
}

}  // namespace docgen
