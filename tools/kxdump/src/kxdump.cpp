// kxdump [-chsv] [-eADDR] file[.KX]: header, tables and disassembly of a
// compiled program, and the source line in force at a code offset.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "disassembler.h"
#include "kx/kxfile.h"
#include "kx/symbol_dump.h"
#include "platform/path.h"
#include "tables.h"

namespace {

// Appears both in the usage text and in the banner that main prints on stderr before anything
// else.
constexpr const char* kProgram = "KXDUMP";
constexpr const char* kExtension = ".KX";
// Checked against the name as typed, before an extension is added: 257 characters pass, 258 are
// refused.
constexpr std::size_t kMaxName = 257;

struct Options {
  bool code = false, header = false, source = false, vars = false;
  std::optional<std::uint32_t> stopAt;   // -e: offset 0 is an offset too
  // Set by each accepted option, so that Parse can fall back to -c only when none was given.
  bool any = false;
  std::string path;
};

void Usage() {
  std::fprintf(stderr, "Use: %s [-chsv] [-eADDR] file[%s]\n\n", kProgram, kExtension);
  std::fprintf(stderr, "Options are:\n\t-c      Disassemble code area\n");
  std::fprintf(stderr, "\t-h      Display %s file header\n", kExtension);
  std::fprintf(stderr,
               "\t-s      Include source code in dissassembly listing\n\t-v      Display var / array sizes\n"
               "\t-eADDR  Convert hex offset ADDR to source file/line nr\n\n\tExtension %s is assumed for file "
               "name if not given.\n",
               kExtension);
}

// -1 when parsed; else the exit status.
int Parse(int argc, char** argv, Options* o) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--") == 0) {
      ++i;
      break;
    }
    o->any = true;
    // Only the letter right after the dash counts, so "-ch" acts as -c.
    switch (a[1]) {
      case 'c': o->code = true; break;
      case 'h': o->header = true; break;
      // Source lines appear within the disassembly, so -s switches the code listing on as well.
      case 's': o->source = o->code = true; break;
      case 'v': o->vars = true; break;
      case 'e': {
        const char* addr = a + 2;
        // The address may also stand in the next argument: "-e 1A" moves i past it, so that it is
        // not taken for the file name.
        if (*addr == '\0' && i + 1 < argc) addr = argv[++i];
        // Base 16 takes the digits with or without a 0x prefix: "1A" and "0x1A" both give 26.
        o->stopAt = static_cast<std::uint32_t>(std::strtoul(addr, nullptr, 16));
        break;
      }
      default:
        std::fprintf(stderr, "Unknown option -%c\n", a[1]);
        Usage();
        return 0;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "Error - Missing %s file name\n", kExtension);
    Usage();
    return 1;
  }
  if (i + 1 < argc) {
    std::fprintf(stderr, "Error - Bad command line\n");
    Usage();
    return 1;
  }
  if (std::strlen(argv[i]) > kMaxName) {
    std::fprintf(stderr, "File name too long\n");
    return 1;
  }
  o->path = argv[i];
  // "calls" becomes "calls.KX", while "calls.kx" stays as typed.
  if (o->path.find('.') == std::string::npos) o->path += kExtension;
  if (!o->any) o->code = true;
  return -1;
}

int Dump(const Options& o) {
  CKxFile program;
  std::string onDisk = plat::ResolvePath(o.path);
  // When no path could be resolved, the typed name is opened instead, so the error text still
  // comes from Open.
  if (!program.Open(onDisk.empty() ? o.path : onDisk)) {
    std::printf("%s\n", program.GetLastErrorText());
    return 1;
  }
  if (o.header) kxdump::PrintHeader(program, o.path, stdout);
  if (o.vars) kxdump::PrintVariables(program, stdout);
  // The second half of -h follows the variables, so with -h and -v together the -v tables stand
  // between the header and the libraries.
  if (o.header) {
    kxdump::PrintLibraries(program, stdout);
    kxdump::PrintObjects(program, stdout);
    kx::DumpSymbolHeader(program, stdout);
  }
  // An offset alone still needs the walk, which then finds the line without printing code. The
  // test is for presence, so offset 0 counts.
  if (!o.code && !o.stopAt) return 0;
  if (o.code) std::printf("Code area:\n");
  kxdump::Disassembler walker(program, o.source, stdout, stderr);
  // The report dereferences stopAt, so Walk may return true only when an offset was passed in.
  if (walker.Walk(o.code, o.stopAt)) {
    std::printf("\n");
    if (walker.SawFile())
      std::printf("Offset %04lx is file '%s' line %ld\n", static_cast<unsigned long>(*o.stopAt),
                  walker.SourceName().c_str(), walker.Line());
    else
      std::printf("No file/line codes in %s file\n", kExtension);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::fprintf(stderr, "%s\n\n", kProgram);
  if (argc < 2) {
    Usage();
    return 0;
  }
  Options o;
  // Zero is an exit status too, as after an unknown option, so only -1 lets the run go on.
  if (int r = Parse(argc, argv, &o); r >= 0) return r;
  int result = Dump(o);
  std::fflush(stdout);
  return result;
}
