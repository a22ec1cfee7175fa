/*
 * Carries one compile from the command line to the exit code. runCompiler has the arguments split
 * into source and settings names, prints the usage text when they do not fit, and otherwise hands
 * over to compileSource. That function loads and checks the settings, opens the list file,
 * compiles, and writes the program file. One Diagnostics object serves the whole run: it starts on
 * stderr and moves to the list file once that is open. CompileStop and a lack of memory become
 * exit codes in runCompiler, which closes the list file before it returns.
 */
#include "driver.h"

#include "compilation.h"
#include "compiler_settings.h"
#include "diagnostics.h"
#include "source_input.h"
#include "text_util.h"

#include <platform/path.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

namespace qelc {
namespace {

const std::vector<const char*> kUsage = {
    "QEL Compiler command-line parameters are:  FileName [SettingsFile]",
    "",
    "FileName must be specified.",
    "SettingsFile is optional, if provided must have .pym extension and be",
    "formatted like an .ini file. Common settings with typical values shown:",
    "",
    "  [RLLs]",
    "  RLL1=<RLL path name>",
    "  ... etc for RLL2, RLL3...",
    "  [Consts]",
    "  Const1=<Name>[:Value]",
    "  ... etc for Const2, Const3...",
    "  [KLs]",
    "  Lib1=<KL path name>",
    "  ... etc for Lib2, Lib3...",
    "  [KLC]",
    "  GenerateDebugSymbols=1",
    "  GenerateLineMarks=1",
    "  ListFileName=compiler.lst   (If not specified, no list file created).",
    "  LongFileNameSupport=1",
    "  ReportUnusedVariables=0",
    "  StackDepth=64",
    "  StackSize=163840",
    "  [Task]",
    "  MaxStringLength=4095",
};

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The source name rule of the one-name form; only the last path component
// decides whether the name has an extension.
bool acceptSourceName(std::string& name) {
  // Both kinds of slash separate, so "a.b/prog" has the base "prog" without a dot and becomes
  // "a.b/prog.ks".
  size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.find('.') == std::string::npos) {
    name += ".ks";
    return true;
  }
  return endsWithNoCase(name, ".ks") && base.size() > 3;
}

void printUsage(std::FILE* stream) {
  for (const char* line : usageLines()) std::fprintf(stream, "%s\n", line);
}

// Bounds are inclusive, and the first value out of range ends the check, so at most one message is
// reported.
bool checkSettings(const CompilerSettings& s, Diagnostics& diag) {
  if (s.maxStringLength < 127 || s.maxStringLength > 65535) {
    diag.report(format("MaxStringLength %d is too large or small. It must be between %d and %d.\n",
                       s.maxStringLength, 127, 65535));
    return false;
  }
  if (s.stackDepth < 4 || s.stackDepth > 1023) {
    diag.report(format("Stack depth too large/small %d must be between %d and %d.\n", s.stackDepth,
                       4, 1023));
    return false;
  }
  if (s.stackSize < 15 || s.stackSize > 33554432) {
    diag.report(format("Stack size too large/small %d must be between %d and %d.\n", s.stackSize,
                       15, 33554432));
    return false;
  }
  return true;
}

// Owns the list file handle. The destructor covers early exits; close sets f to null, so a second
// call does nothing and gives true.
struct ListFile {
  std::FILE* f = nullptr;
  ~ListFile() { close(); }
  // False when a message did not reach the file (a full disk).
  bool close() {
    if (!f) return true;
    // The error flag must be read while the stream is still open. fclose flushes what is buffered
    // and can fail itself; it stands left of && so that it runs even after an earlier error.
    bool ok = !std::ferror(f);
    ok = std::fclose(f) == 0 && ok;
    f = nullptr;
    return ok;
  }
};

int compileSource(const CommandLine& cl, CompilerSettings& settings, Diagnostics& diag,
                  ListFile& list) {
  if (!cl.settings.empty()) {
    if (!loadSettingsFile(cl.settings, settings,
                          [&](const std::string& m) { diag.report(m); })) {
      diag.report(format("Unable to open %s", cl.settings.c_str()));
      return 1;
    }
    if (!checkSettings(settings, diag)) return 1;
    if (!settings.listFileName.empty()) {
      list.f = std::fopen(plat::ResolveForCreate(settings.listFileName).c_str(), "wb");
      if (!list.f) {
        diag.report(format("%s: %s", settings.listFileName.c_str(), std::strerror(errno)));
        return 1;
      }
      // Later messages go to the list file. runCompiler owns it, so it is still open when the
      // handlers there write to this stream.
      diag.setStream(list.f);
    }
  }
  if (cl.checkName) {
    if (cl.source.find_first_of("*?") != std::string::npos) {
      diag.report("Wildcard in source file name\n");
      return 1;
    }
    // The whole name counts, with directories and an appended ".ks": 28 characters without
    // extension give 31 and pass, 29 give 32 and fail.
    if (cl.source.size() >= 32) {
      diag.report(format("File name '%s' too long\n", cl.source.c_str()));
      return 1;
    }
  }
  std::fprintf(stderr, "\nQEL Compiler 9.2.0(W32)  %s %s\n\n", __DATE__, __TIME__);
  auto compilation = std::make_unique<Compilation>(settings, diag);
  compilation->openLibraries();
  std::string output = plat::ResolveForCreate(outputNameFor(cl.source));
  std::size_t slash = output.rfind('/');
  compilation->setSpool(slash == std::string::npos ? "." : output.substr(0, slash));
  compilation->declareSettingsConstants();
  diag.note(cl.source);
  SourceInput::OpenFile source;
  if (!SourceInput::openFile(hostPath(cl.source), source)) {
    diag.report(format("%s: %s", cl.source.c_str(), std::strerror(errno)));
    return 1;
  }
  bool ok = compilation->compile(cl.source, std::move(source));
  // A failed compile short-circuits here, so no program file is written for it; reportUnused still
  // runs.
  bool written = ok && compilation->writeProgram(outputNameFor(cl.source));
  compilation->reportUnused();
  return ok && written ? 0 : 1;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  if (args.size() == 1) {
    cl.source = args[0];
    cl.valid = acceptSourceName(cl.source);
  } else if (args.size() == 2) {
    // With the settings file first, the source name is taken as given: no extension is checked or
    // added. When both names end in .pym, this branch wins and the first is the settings file.
    if (endsWithNoCase(args[0], ".pym") && args[0].size() > 4) {
      cl.settings = args[0];
      cl.source = args[1];
      cl.valid = true;
    } else {
      cl.source = args[0];
      cl.settings = args[1];
      cl.valid = acceptSourceName(cl.source) &&
                 upper(cl.settings).find(".PYM") != std::string::npos;
    }
    cl.checkName = true;
  }
  return cl;
}

const std::vector<const char*>& usageLines() { return kUsage; }

std::string outputNameFor(const std::string& source) {
  std::string out = source;
  if (!out.empty()) out.back() = 'x';
  return out;
}

int runCompiler(const std::vector<std::string>& args) {
  Diagnostics diag(stderr);
  CommandLine cl = parseCommandLine(args);
  if (!cl.valid) {
    printUsage(stderr);
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  CompilerSettings settings;
  ListFile list;
  int code = 1;
  try {
    code = compileSource(cl, settings, diag, list);
  } catch (const CompileStop& stop) {
    code = stop.exitCode;
  } catch (const std::bad_alloc&) {
    std::fputs("Error : Out of memory\n", diag.stream());
  }
  // A list file that could not be written completely turns even a successful compile into exit
  // code 1. Without a list file close gives true and the code stands.
  if (list.close()) return code;
  // The list file is closed by now, so this message has to go to stderr.
  diag.setStream(stderr);
  diag.report(format("%s: %s", settings.listFileName.c_str(), std::strerror(errno)));
  return 1;
}

}  // namespace qelc
