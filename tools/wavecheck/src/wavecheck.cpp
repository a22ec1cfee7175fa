// wavecheck: the wave devices, the formats they take, and the format of wave
// files.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "custom_formats.h"
#include "devices.h"
#include "file_format.h"
#include "output.h"
#include "platform/process.h"

namespace {

const char* const kUsage =
    "\nUse: WAVECHECK option option...\n\nOptions:\n\n"
    "-?        Show this help screen\n"
    "-F<file>  Display format of wave file\n"
    "-W        List installed wave devices (with details)\n"
    "-S        List installed wave devices (short list with id and name only)\n"
    "-D<n>     Test device id <n> (use -S to find device ids), default 0\n"
    "-T        Test standard wave file formats\n"
    "-N        List known tag names (useful for making -C file)\n"
    "-L<file>  Output to <file> instead of console\n"
    "-C<file>  Test custom wave formats defined in <file>\n\n"
    "Custom format file is a text file, one definition per line:\n\n"
    "tag,chans,rate,bits\n\n"
    "Tag is specified as a number (decimal digits) or known tag name (see -N).\n"
    "Line starting with ; is ignored. Blanks, tabs, empty lines not allowed.\n\n";

constexpr int kExitOk = 0;
constexpr int kExitError = 1;

// The defaults mean "not asked for": an empty file name skips that step, and device 0 is tested
// when -D is absent.
struct Options {
  bool details = false, shortList = false, standard = false, tags = false;
  unsigned device = 0;
  std::string customFile, waveFile;
};

// Options that need a value, and what to say when it is missing.
struct ValueOption {
  char letter;
  const char* missing;
};

const ValueOption kValueOptions[] = {
    {'D', "Option -D needs device id, e.g. -D2\n"},
    {'C', "Option -C needs file name, e.g. -Cfmt.def\n"},
    {'L', "Option -L needs file name, e.g. -Lfmt.lst\n"},
    {'F', "Option -F needs file name, e.g. -Fsound.wav\n"},
};

// Hands back the code it is given, so that a caller can print the help and end the run in one
// return.
int Usage(int code) {
  std::printf("%s", kUsage);
  return code;
}

// -1 to go on, else the exit code.
int TakeValue(char letter, const char* value, Options* o) {
  for (const ValueOption& v : kValueOptions) {
    // The value must be joined to the letter: "-D 2" reaches this point with an empty value and is
    // refused.
    if (v.letter == letter && *value == '\0') {
      std::fprintf(stderr, "%s", v.missing);
      return Usage(kExitError);
    }
  }
  switch (letter) {
    case 'D': o->device = static_cast<unsigned>(std::strtoul(value, nullptr, 10)); break;
    case 'C': o->customFile = value; break;
    case 'F': o->waveFile = value; break;
    // Only -L gets here, since ReadOptions passes on just the four letters of the table. The file
    // is opened while options are still being read, so an open failure ends the run before any
    // work.
    default: return SetOutputFile(value) ? -1 : kExitError;
  }
  return -1;
}

// -1 when every option was taken, else the exit code.
int ReadOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-' && arg[0] != '/') {
      std::printf("Unknown command-line option '%s'\n", arg);
      return Usage(kExitOk);
    }
    // Lower-case letters work too. The cast matters because toupper is undefined for negative char
    // values.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
    int code = -1;
    switch (letter) {
      case '?': return Usage(kExitOk);
      case 'W': o->details = true; break;
      case 'S': o->shortList = true; break;
      case 'T': o->standard = true; break;
      case 'N': o->tags = true; break;
      case 'D':
      case 'C':
      case 'L':
      case 'F': code = TakeValue(letter, arg + 2, o); break;
      default:
        std::fprintf(stderr, "Unknown command-line option '%s\n", arg);
        code = Usage(kExitError);
    }
    // Stops at the first option that yields an exit code, so "-S /?" shows the help and lists no
    // devices.
    if (code >= 0) return code;
  }
  return -1;
}

// The order of the steps is fixed here, whatever the order on the command line, and the first
// failing step ends the run.
int Run(const Options& o) {
  // With both -W and -S the list appears once, with details.
  if ((o.details || o.shortList) && !ListWaveDevices(o.details)) return kExitError;
  if (o.tags) ListTagNames();
  // -D alone tests nothing; it only picks the device for -T and -C, which share one call.
  if (o.standard || !o.customFile.empty()) {
    std::vector<FormatDef> custom;
    if (!o.customFile.empty() && !ReadCustomFormats(o.customFile.c_str(), &custom)) return kExitError;
    if (!TestFormats(o.device, o.standard, custom)) return kExitError;
  }
  if (!o.waveFile.empty() && !ShowWaveFileFormat(o.waveFile.c_str())) return kExitError;
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any output, so that a list file reaching the size limit shows up as a write error
  // for FinishOutput instead of ending the process.
  plat::IgnoreFileSizeSignal();
  std::printf("\nWAVECHECK\n\n");
  if (argc < 2) return Usage(kExitOk);
  Options options;
  const int code = ReadOptions(argc, argv, &options);
  if (code >= 0) return code;
  const int result = Run(options);
  // Buffered output may fail only when it is flushed, so a run whose steps all succeeded can still
  // exit with 1.
  return FinishOutput() ? result : kExitError;
}
