// Loaded programs: reading and verifying .kx files, shared images, names.
#include <algorithm>
#include <list>
#include <memory>

#include "engine/builtins.h"
#include "engine/log.h"
#include "engine/start.h"
#include "engine/task.h"
#include "engine/text.h"
#include "kx/kxfile.h"
#include "kx/verify.h"
#include "platform/path.h"
#include "platform/text.h"
#include "engine/files.h"
#include "engine/interp.h"
#include "partition.h"
#include "expr_ops.h"
#include "plugin_interface.h"
#include "quick_ops.h"
#include "stack_ops.h"
#include "settings/settings.h"

namespace {

// What to do about a program the engine cannot start with; a task's own
// failed spawn or chain has its error line only.
void startup_hint(const std::string& text) {
  if (!in_builtin()) log_printf("%s\n", text.c_str());
}

// Holding each record by pointer keeps the addresses handed out valid as records are added; they
// end only when ProgOnPymStop clears the list.
std::list<std::unique_ptr<LoadedProgram>> g_programs;  // newest first

// Compared with the header's size in bytes, before fill_program halves it into characters.
constexpr std::uint32_t kMaxStringBytes = 0x2000000;

// When realpath fails the path is kept as given, so a result is not necessarily absolute.
std::string full_path(const std::string& p) {
  char buf[4096];
  if (realpath(p.c_str(), buf)) return buf;
  return p;
}

// A record no task runs, other than those reserved for a partition.
LoadedProgram* program_alloc() {
  // A reused record still holds its former program until fill_program overwrites it.
  for (auto& p : g_programs)
    if (p->taskCount == 0 && p->partition == kNoPartition) return p.get();
  g_programs.push_front(std::make_unique<LoadedProgram>());
  return g_programs.front().get();
}

// An idle record is passed over even when its name matches, so its program is read from the file
// again.
LoadedProgram* find_shared(const std::u16string& name) {
  for (auto& p : g_programs)
    if (p->taskCount > 0 && p->name == name) return p.get();
  return nullptr;
}

// The most the plain instructions of a step with micro-code push, as its
// Room says, with a number given back below the step.
void note_step_room(LoadedProgram& p) {
  std::uint32_t items = 0, chars = 0;
  // Runs over the loops' stretches too, as mark_loops appends them to the same list, each with a
  // Room of its own.
  for (const ExprOp& op : p.exprOps) {
    if (quick::X(op.code) != quick::X::Room) continue;
    items = std::max<std::uint32_t>(items, op.var + 1u);
    chars = std::max<std::uint32_t>(chars, static_cast<std::uint32_t>(op.k) + kMaxValueRoom);
  }
  p.stepItems = items;
  p.stepChars = chars;
}

int fill_program(const CKxFile& kx, LoadedProgram* p) {
  kx::KxHeader h = kx.GetHeader();
  p->code.assign(kx.Code(), kx.Code() + kx.CodeSize());
  p->varLengths.resize(h.nrVars);
  p->arrayDescs.resize(h.nrArrays);
  // Starting at 11 keeps slotRoom at 12 or more, however short the variables and elements are.
  std::uint32_t chars = 0, widest = 11;
  for (std::size_t v = 0; v < h.nrVars; ++v) {
    p->varLengths[v] = kx.VarSize(v);
    chars += p->varLengths[v] + 1u;
    widest = std::max<std::uint32_t>(widest, p->varLengths[v]);
  }
  for (std::size_t a = 0; a < h.nrArrays; ++a) {
    auto d = kx.ArrayDesc(a);
    p->arrayDescs[a] = ArrayDesc{d->elemSize, d->lower, d->upper};
    // Both bounds are inclusive and each element takes one character more than its size: bounds 1
    // to 10 with size 4 add 10 * 5 = 50.
    chars += std::uint32_t(d->upper - d->lower + 1) * (d->elemSize + 1u);
    widest = std::max<std::uint32_t>(widest, d->elemSize);
  }
  // Needs the code, varLengths and arrayDescs filled in above, since joining steps reads those
  // sizes; note_step_room must follow, as it reads the micro-code made here.
  quick::quicken_code(*p, interpreter_keeps_line_marks());
  note_step_room(*p);
  p->slotRoom = widest + 1;
  p->varChars = chars;
  p->stackDepth = h.stackDepth;
  p->stringChars = h.stackStringSize / 2;
  p->onsignal = h.onSignal;
  return 0;
}

}  // namespace

bool ProgOnPymStart() { return true; }

void ProgOnPymStop() { g_programs.clear(); }

// Unless whole, drops the folder and the last extension and keeps eight characters:
// "dir/LongProgram.kx" gives "LongProg". A base name with nothing before its dot falls back to the
// start of the path.
std::u16string prog_short_name(const std::u16string& path, bool whole) {
  if (whole) return path;
  std::string base = plat::BaseName(plat::NormalizeSeparators(utf8(path.c_str())));
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.resize(dot);
  std::u16string name = u16(base.c_str());
  if (name.empty()) name = path;
  return name.substr(0, 8);
}

std::u16string prog_stamp_name(const LoadedProgram* p) { return prog_short_name(p->name, false); }

unsigned builtin_count() { return kBuiltinCount; }

LoadedProgram* prog_reserve(int partition, std::size_t codeBytes, std::size_t descBytes) {
  auto p = std::make_unique<LoadedProgram>();
  p->partition = static_cast<std::uint8_t>(partition);
  // Room for the largest program the partition admits. The description bytes may go to variables
  // (2 each) or arrays (5 each), so each list gets room for the whole: 100 bytes reserve 50
  // variables and 20 arrays.
  p->code.reserve(codeBytes);
  p->varLengths.reserve(descBytes / 2);
  p->arrayDescs.reserve(descBytes / 5);
  g_programs.push_front(std::move(p));
  return g_programs.front().get();
}

// Returns 0 with *out set, or 1 with *out untouched, on which load_program takes an ordinary
// record instead.
int partition_program_slot(const std::u16string& programName, std::size_t codeBytes, std::size_t descBytes,
                           LoadedProgram** out) {
  if (!partitions_loaded()) return 1;
  std::string shown = utf8(programName.c_str());
  int n = partition_of(programName);
  if (n == kNoPartition) {
    log_warning("718 %s not in PART.PAR", shown.c_str());
    return 1;
  }
  const Partition& part = partition_at(n);
  if (part.codeBytes < codeBytes || part.descBytes < descBytes) {
    log_warning("719 %s in partition %d but too big", shown.c_str(), n);
    return 1;
  }
  for (auto& p : g_programs)
    if (p->partition == n && p->taskCount == 0) {
      *out = p.get();
      return 0;
    }
  log_warning("720 No free prog slots for %s in partition", shown.c_str());
  return 1;
}

// Returns 0 with *out set; 2 for a file not found or a string limit too low, 3 for an invalid file
// or too large a string stack, 4 when memory runs out. The task count is not raised here, so until
// the caller counts its task, another load may be given the same record.
int load_program(const std::u16string& path16, LoadedProgram** out) {
  std::string path = utf8(path16.c_str());
  if (plat::Extension(plat::BaseName(plat::NormalizeSeparators(path))).empty()) path += ".kx";
  std::string found;
  if (search_path_open(setting_row::SearchPaths_KX, path, &found) != 1) {
    log_error("665 Program file not found: \"%s\"", path.c_str());
    startup_hint(
        "Compile it first (compiler <name>.ks <settings>.pym) in the folder the engine runs in, "
        "or name the folder that holds it in [SearchPaths] KX of the settings file.");
    return 2;
  }
  std::u16string full = u16(full_path(found).c_str());
  bool shortNames = start_params() && start_params()->shortNameFlag;
  // With the short-name flag, files in different folders whose names shorten alike count as one
  // program.
  std::u16string name = prog_short_name(full, !shortNames);
  // Comes before the file is opened: while tasks run a program, a changed file on disk is not
  // read.
  if (LoadedProgram* shared = find_shared(name)) {
    *out = shared;
    return 0;
  }
  CKxFile kx;
  std::string why;
  kx::VerifyLimits limits;
  limits.builtins = kBuiltinCount;
  if (!kx.Open(found))
    why = kx.GetLastErrorText();
  else if (!kx::VerifyProgram(kx, limits, why) && why.empty())
    why = "verification failed";
  if (!why.empty()) {
    log_error("668 Invalid .kx file: %s", why.c_str());
    startup_hint(found +
                 " is no program this engine can run: compile its source again with this "
                 "version's compiler.");
    return 3;
  }
  kx::KxHeader h = kx.GetHeader();
  if (h.longestString > static_cast<std::uint32_t>(max_string_length())) {
    log_error("KX requires a MaxStringLength of %d or greater to run, current MaxStringLength is %d",
              static_cast<int>(h.longestString), max_string_length());
    return 2;
  }
  if (h.stackStringSize > kMaxStringBytes) {
    log_error("KX/StackStringBytes > %d bytes", static_cast<int>(kMaxStringBytes));
    return 3;
  }
  LoadedProgram* p = nullptr;
  // Must match the sizes prog_reserve divides by: 10 variables and 4 arrays make 20 + 20 = 40
  // bytes.
  std::size_t descBytes = 2u * h.nrVars + 5u * h.nrArrays;
  try {
    // Partitions go by the short name even where the record's own name is the full path.
    if (partition_program_slot(prog_short_name(full, false), kx.CodeSize(), descBytes, &p) != 0) p = program_alloc();
    fill_program(kx, p);
  } catch (const std::bad_alloc&) {
    return 4;
  }
  // Libraries are matched by position as well as version; a mismatch only warns and the load goes
  // on.
  for (std::size_t i = 0; i < kx.LibCount(); ++i) {
    std::string kind;
    std::u16string version;
    if (rll_check_library(static_cast<int>(i), &kind, &version) != 0 || version != kx.LibVersion(i))
      log_warning("713 RLL %s missing, wrong version or loaded in wrong order", utf8(kx.LibName(i).c_str()).c_str());
  }
  p->name = name;
  p->path = full;
  *out = p;
  return 0;
}
