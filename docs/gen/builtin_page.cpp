/*
 * Builds the builtin reference page from two tables. The companion table is read into topics, docs
 * and a list of builtins that are not run; names and argument counts come from the builtin table
 * by number. Before anything is written, a map from number to anchor is filled, which finds
 * builtins listed twice. The same map then decides which builtins go into the closing table of
 * those not run and where each link of the numeric index leads.
 */
#include "builtin_page.h"

#include <map>
#include <vector>

#include "kx/builtins.h"
#include "markdown.h"

namespace docgen {
namespace {

struct Topic {
  const char* title;
  const char* text;
  // Log texts shared by the whole group, written once under its heading instead of at each
  // builtin.
  std::vector<const char*> errors;
};

struct Doc {
  int number;
  const char* args;
  const char* result;
  std::vector<const char*> errors;
  // Index into Companion::topics.
  std::size_t topic;
};

struct Companion {
  std::vector<Topic> topics;
  std::vector<Doc> docs;
  std::vector<int> notRun;
};

// Includes the companion table with its macros defined as push_back calls, so the order of the
// table is the order of the page. A doc belongs to the topic opened last before it; a topic entry
// must therefore stand ahead of its first doc.
Companion ReadCompanion() {
  Companion c;
#define QEL_BUILTIN_TOPIC(title, text, ...) c.topics.push_back({title, text, {__VA_ARGS__}});
#define QEL_BUILTIN_DOC(name, args, result, ...)                                              \
  c.docs.push_back({static_cast<int>(kx::Builtin::name), args, result, {__VA_ARGS__},        \
                    c.topics.size() - 1});
#define QEL_BUILTIN_NOT_IMPLEMENTED(name) c.notRun.push_back(static_cast<int>(kx::Builtin::name));
#include "kx/builtin_docs.inc"
#undef QEL_BUILTIN_TOPIC
#undef QEL_BUILTIN_DOC
#undef QEL_BUILTIN_NOT_IMPLEMENTED
  return c;
}

// Indexes the slot table directly: n must lie from 0 to below kBuiltinCount. An empty name marks a
// number without a builtin.
std::string Name(int n) { return kx::kBuiltinSlots[n].name; }

// Examples: (1, 1) gives "1 argument", (0, 0) gives "0 arguments", (1, 3) gives "1 to 3
// arguments".
std::string Count(int lowest, int highest) {
  if (lowest == highest) return lowest == 1 ? "1 argument" : std::to_string(lowest) + " arguments";
  return std::to_string(lowest) + " to " + std::to_string(highest) + " arguments";
}

// The builtin's own argument range and its other names with theirs.
std::string Calls(int n) {
  // Kept apart so that the builtin's own range comes first wherever its row stands among the
  // aliases, as in "2 arguments; also called `x` (1 argument), `y` (3 arguments)".
  std::string own, others;
  for (const kx::BuiltinName& b : kx::kBuiltinNames) {
    if (b.number != n) continue;
    if (Name(n) == b.name) own = Count(b.lowest, b.highest);
    else others += std::string(others.empty() ? "; also called " : ", ") + Code(b.name) + " (" +
                   Count(b.lowest, b.highest) + ")";
  }
  return own + others;
}

void WriteErrors(std::ostream& out, const char* lead, const std::vector<const char*>& errors) {
  // Without errors the lead is left out too, so no heading line stands alone.
  if (errors.empty()) return;
  out << lead << "\n\n";
  for (const char* e : errors) out << "- " << Code(e) << "\n";
  out << "\n";
}

void WriteDoc(std::ostream& out, const Doc& d) {
  out << "### " << Name(d.number) << "\n\n"
      << Code(Name(d.number) + "(" + d.args + ")") << " · number " << d.number << " · "
      << Calls(d.number) << "\n\n"
      << "Gives: " << d.result << "\n\n";
  WriteErrors(out, "Logs:", d.errors);
}

const char* kIntro =
    "# Builtins\n\n"
    "Generated from `common/kx/include/kx/builtins.inc` (numbers, names, argument\n"
    "counts) and `common/kx/include/kx/builtin_docs.inc` (arguments, results, log\n"
    "texts) by `docgen`: edit those tables, not this page (`cmake --build <build>\n"
    "--target docs_update` writes it anew).\n\n"
    "A builtin is called like a function of the program; every argument and every\n"
    "result is a text, and numbers are texts of digits. A builtin called with an\n"
    "argument count outside its range does not compile (E1039). When a builtin\n"
    "fails it writes a line to the log: `@F name(arguments): text` for the texts\n"
    "listed under \"Logs\" (these lines are left out while `errctl(1)` is in force),\n"
    "`@E text` for texts of the engine itself. Placeholders (`%d`, `%s`) stand for\n"
    "the values filled in. Resource builtins also log the device layer's own texts\n"
    "for a command the device refuses.\n\n";

}  // namespace

// A problem is reported before the first write, so on false nothing has been added to out.
bool WriteBuiltinPage(std::ostream& out, std::string* problem) {
  const Companion c = ReadCompanion();
  // Three states: a filled anchor means described, an empty one means marked as not run, and no
  // entry means that the companion table does not mention the number.
  std::map<int, std::string> where;  // number -> where the page describes it
  // emplace leaves an existing entry alone and reports false in second, which is how a repeated
  // number shows up.
  for (const Doc& d : c.docs)
    if (!where.emplace(d.number, Anchor(Name(d.number))).second)
      return *problem = Name(d.number) + " is described twice", false;
  for (int n : c.notRun)
    if (!where.emplace(n, "").second)
      return *problem = Name(n) + " is described and also marked as not run", false;

  out << kIntro << "## Contents\n\n";
  for (const Topic& t : c.topics) out << "- [" << t.title << "](#" << Anchor(t.title) << ")\n";
  out << "- [Builtins this engine does not run](#builtins-this-engine-does-not-run)\n"
         "- [By number](#by-number)\n\n";
  for (std::size_t i = 0; i < c.topics.size(); ++i) {
    const Topic& t = c.topics[i];
    out << "## " << t.title << "\n\n" << t.text << "\n\n";
    WriteErrors(out, "Every builtin of this group can also log:", t.errors);
    // Scans the docs anew for each topic; within a topic they keep the order of the table.
    for (const Doc& d : c.docs)
      if (d.topic == i) WriteDoc(out, d);
  }
  out << "## Builtins this engine does not run\n\n"
         "Their numbers and names stay reserved, so that programs that name them still\n"
         "compile. A call of one marked \"not implemented\" logs\n"
         "`@E 653 Builtin function %s() not implemented`; a call of any other logs\n"
         "`@E 620 Builtin function nr %d not supported by this QEL version`. Either\n"
         "gives an empty result.\n\n"
         "| number | name | |\n|---|---|---|\n";
  for (int n = 0; n < kx::kBuiltinCount; ++n) {
    // Skips nameless and described numbers. count is asked before where[n] because operator[]
    // would insert an empty entry, and the number would then be shown as "not implemented" instead
    // of "not supported" below.
    if (Name(n).empty() || (where.count(n) && !where[n].empty())) continue;
    out << "| " << n << " | " << Code(Name(n)) << " | "
        << (where.count(n) ? "not implemented" : "not supported") << " |\n";
  }
  out << "\n## By number\n\n"
         "A log line names a builtin by name; a number without a name shows as `bi_` and\n"
         "the number.\n\n"
         "| number | name |\n|---|---|\n";
  for (int n = 0; n < kx::kBuiltinCount; ++n) {
    if (Name(n).empty()) {
      out << "| " << n << " | (none) |\n";
      continue;
    }
    // Numbers without a description of their own link to the heading of the table of builtins not
    // run; the text must match the anchor of that heading.
    const std::string anchor = where.count(n) && !where[n].empty()
                                   ? where[n]
                                   : std::string("builtins-this-engine-does-not-run");
    out << "| " << n << " | [" << Name(n) << "](#" << anchor << ") |\n";
  }
  return true;
}

}  // namespace docgen
