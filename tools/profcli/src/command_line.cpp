/*
 * Turns the argument list into a ProfcliOptions and a verdict: run, stop after help, or stop on an
 * error. ReadCommandLine walks the arguments from left to right; TakeFile serves the switches that
 * need a file name and leans on SetOnce to refuse repeats. The first problem is printed and ends
 * the walk, so the options may be half filled unless the verdict is Run.
 */
#include "command_line.h"

#include <cctype>

#include "outputs.h"

namespace {

const char* const kUsage =
    "\nCommand-line options:\n\n"
    "-S         Scan devices (Profile is deleted and re-built)\n"
    "-L         List Profile to \"profedit.txt\"\n"
    "-D         Delete Profile\n"
    "-C <file>  Copies keys from file to Profile\n"
    "-I         Update Profile as for -C, filename(s) are taken from the\n"
    "             [ProfileIncludeFiles] section of \"Velim.INI\"\n"
    "-F <file>  Reads file, lists to standard output\n"
    "-K         Keys shown as integers when listing (default is symbolic names)\n\n"
    "For -F and -C, <file> is the name of file which must contain Profile keys\n"
    "and values in same format as produced by -L. Both integer and symbolic key\n"
    "names may be used.\n";

// A switch that may be given once.
bool SetOnce(bool* flag, char letter) {
  if (*flag) {
    ConsoleOut("ERROR: -%c option specified twice\n", letter);
    return false;
  }
  return *flag = true;
}

// -C and -F take the next argument, whatever it looks like.
bool TakeFile(int argc, char** argv, int* i, bool* flag, char letter, std::string* file) {
  // The loop index is advanced past the file name, so the caller's own increment lands on the next
  // switch: with "-c a.txt -l", i goes from 1 to 2 here and to 3 in the loop.
  if (!SetOnce(flag, letter)) return false;
  if (*i + 1 >= argc) {
    ConsoleOut("ERROR: Expected file name in command line\n");
    PrintUsage();
    return false;
  }
  *file = argv[++*i];
  return true;
}

}  // namespace

void PrintUsage() { ConsoleOut("%s", kUsage); }

CommandLine ReadCommandLine(int argc, char** argv, ProfcliOptions* o) {
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-' && arg[0] != '/') {
      PrintUsage();
      return CommandLine::Error;
    }
    // The cast to unsigned char keeps tolower defined for characters above 127. A lone "-" yields
    // the terminator here and ends up as an unrecognized option.
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
    switch (letter) {
      case 's': ok = SetOnce(&o->scan, 's'); break;
      case 'd': o->deleteProfile = true; break;
      case 'l': ok = SetOnce(&o->list, 'l'); break;
      case 'i': ok = SetOnce(&o->include, 'i'); break;
      case 'c': ok = TakeFile(argc, argv, &i, &o->merge, 'c', &o->mergeFile); break;
      case 'f': ok = TakeFile(argc, argv, &i, &o->parse, 'f', &o->parseFile); break;
      case 'k': o->symbolic = false; break;
      case '?': PrintUsage(); return CommandLine::Help;
      default:
        ConsoleOut("ERROR: Unrecognized option %s\n", arg);
        PrintUsage();
        ok = false;
    }
  }
  if (!ok) return CommandLine::Error;
  // Done after the loop, so a scan starts from an emptied profile wherever -s stands.
  if (o->scan) o->deleteProfile = true;
  return CommandLine::Run;
}
