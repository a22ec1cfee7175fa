// The builtin reference's companion table (kx/builtin_docs.inc) against the
// engine: every builtin it describes has a handler after a full start, every
// one it marks "not implemented" has the shared refusing handler, and no
// other builtin has a handler; the texts it says a builtin logs are the
// engine's own, and every error a builtin writes itself is listed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/builtins.h"
#include "engine/start.h"
#include "engine_fixture.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

struct Rows {
  std::set<int> described, notImplemented;
  std::vector<std::string> texts;   // every log text the rows list
};

Rows companion_rows() {
  Rows r;
#define QEL_BUILTIN_TOPIC(title, text, ...) \
  for (const char* e : std::initializer_list<const char*>{__VA_ARGS__}) r.texts.push_back(e);
#define QEL_BUILTIN_DOC(name, args, result, ...)                                       \
  r.described.insert(static_cast<int>(Builtin::name));                                \
  for (const char* e : std::initializer_list<const char*>{__VA_ARGS__}) r.texts.push_back(e);
#define QEL_BUILTIN_NOT_IMPLEMENTED(name) r.notImplemented.insert(static_cast<int>(Builtin::name));
#include "kx/builtin_docs.inc"
#undef QEL_BUILTIN_TOPIC
#undef QEL_BUILTIN_DOC
#undef QEL_BUILTIN_NOT_IMPLEMENTED
  return r;
}

// Installs every handler as the engine's start does, module by module.
void start_all_steps(RunDir& d) {
  setenv("QEL_WINDIR", d.win.c_str(), 1);
  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  d.write("app.pym", "[GUI]\nEnableDialogs=0\n");
  ASSERT_TRUE(settings_load(d.path("app.pym"), [](const std::string& m) { ADD_FAILURE() << m; }));
  register_core_builtins();
  std::size_t n = 0;
  const EngineModule* modules = engine_modules(&n);
  for (std::size_t i = 0; i < n; ++i)
    if (modules[i].start) modules[i].start();
}

TEST(BuiltinDocs, CompanionRowsMatchTheInstalledHandlers) {
  RunDir d;
  start_all_steps(d);
  const Rows rows = companion_rows();
  ASSERT_FALSE(rows.notImplemented.empty());
  const BuiltinHandler refusing = bi_handler(*rows.notImplemented.begin());
  ASSERT_NE(refusing, nullptr);
  for (int n = 0; n < kBuiltinCount; ++n) {
    const BuiltinHandler h = bi_handler(n);
    const char* name = builtin_name(n);
    if (rows.described.count(n)) {
      EXPECT_NE(h, nullptr) << name << " is described but has no handler";
      EXPECT_NE(h, refusing) << name << " is described but refuses to run";
    } else if (rows.notImplemented.count(n)) {
      EXPECT_EQ(h, refusing) << name << " is marked not implemented but runs";
    } else {
      EXPECT_EQ(h, nullptr) << name << " runs but has no row in kx/builtin_docs.inc";
    }
  }
}

// ---- the texts ----

fs::path source_root() {
  return (fs::path(std::getenv("QEL_TEST_SOURCE_DIR")) / ".." / ".." / "..").lexically_normal();
}

// The string literals of a C++ source, adjacent ones joined; comments and
// character literals skipped. 'calls' gets the literals that open the
// argument list of bi_error or bi_warning.
void literals_of(const std::string& src, std::vector<std::string>* all, std::vector<std::string>* calls) {
  std::size_t i = 0;
  auto skip_blank = [&] {
    for (;;) {
      while (i < src.size() && std::isspace(static_cast<unsigned char>(src[i]))) ++i;
      if (src.compare(i, 2, "//") == 0) i = src.find('\n', i);
      else if (src.compare(i, 2, "/*") == 0) i = src.find("*/", i) + 2;
      else return;
      if (i == std::string::npos || i > src.size()) i = src.size();
    }
  };
  while (i < src.size()) {
    const char c = src[i];
    if (src.compare(i, 2, "//") == 0 || src.compare(i, 2, "/*") == 0) {
      skip_blank();
    } else if (c == '\'') {
      i += src[i + 1] == '\\' ? 4 : 3;
    } else if (c == '"') {
      static const std::regex kCall(R"((bi_error|bi_warning)\(\s*$)");
      const bool called = std::regex_search(src.substr(i > 40 ? i - 40 : 0, i > 40 ? 40 : i), kCall);
      std::string text;
      while (i < src.size() && src[i] == '"') {
        for (++i; i < src.size() && src[i] != '"'; ++i) {
          if (src[i] == '\\') {
            ++i;
            text += src[i] == 'n' ? '\n' : src[i] == 't' ? '\t' : src[i];
          } else {
            text += src[i];
          }
        }
        ++i;
        skip_blank();
      }
      all->push_back(text);
      if (called) calls->push_back(text);
    } else {
      ++i;
    }
  }
}

// The pieces of a text that do not vary: the parts between placeholders,
// without a leading message number or edge punctuation, of three letters or
// more.
std::vector<std::string> fixed_parts(const std::string& text) {
  static const std::regex kPlaceholder(R"(%[-+ #0]*[0-9*]*(\.[0-9*]+)?(hh|h|ll|l|z)?[diouxXfgcspS%])");
  static const std::regex kNumber(R"(^\s*[0-9]{3,4}\s)");
  std::vector<std::string> parts;
  std::sregex_token_iterator it(text.begin(), text.end(), kPlaceholder, -1), end;
  for (; it != end; ++it) {
    std::string p = std::regex_replace(it->str(), kNumber, "");
    const std::string edge = " \t:.,;'\"()";
    p.erase(0, p.find_first_not_of(edge));
    p.erase(p.find_last_not_of(edge) + 1);
    if (std::count_if(p.begin(), p.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) >= 3)
      parts.push_back(p);
  }
  return parts;
}

bool held_by_one(const std::vector<std::string>& parts, const std::vector<std::string>& texts) {
  for (const std::string& t : texts) {
    bool all = true;
    for (const std::string& p : parts) all = all && t.find(p) != std::string::npos;
    if (all) return true;
  }
  return false;
}

bool each_held_somewhere(const std::vector<std::string>& parts, const std::vector<std::string>& texts,
                         std::string* missing) {
  for (const std::string& p : parts)
    if (!held_by_one({p}, texts)) return *missing = p, false;
  return true;
}

struct Sources {
  std::vector<std::string> literals, builtinErrors;
};

// A library source: under a src folder, in its sub-folders too, not a test's;
// the folders above the tree (a checkout in a folder named tests) do not count.
bool in_sources(const fs::path& p) {
  bool src = false;
  for (const fs::path& part : p.lexically_relative(source_root()).parent_path()) {
    if (part == "tests") return false;
    src = src || part == "src";
  }
  return src;
}

Sources read_sources() {
  Sources s;
  for (const char* dir : {"engine", "plugins"}) {
    for (const auto& e : fs::recursive_directory_iterator(source_root() / dir)) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || p.extension() != ".cpp" || !in_sources(p)) continue;
      std::ifstream in(p);
      std::stringstream text;
      text << in.rdbuf();
      literals_of(text.str(), &s.literals, &s.builtinErrors);
    }
  }
  return s;
}

TEST(BuiltinDocs, ListedTextsAreTheEnginesOwn) {
  const Sources src = read_sources();
  ASSERT_GT(src.literals.size(), 1000u);
  for (const std::string& text : companion_rows().texts) {
    std::string missing;
    EXPECT_TRUE(each_held_somewhere(fixed_parts(text), src.literals, &missing))
        << "\"" << text << "\": no string of the engine holds \"" << missing << "\"";
  }
}

TEST(BuiltinDocs, EveryErrorABuiltinWritesIsListed) {
  const Sources src = read_sources();
  ASSERT_GT(src.builtinErrors.size(), 50u);
  const std::vector<std::string> texts = companion_rows().texts;
  for (const std::string& error : src.builtinErrors) {
    const std::vector<std::string> parts = fixed_parts(error);
    if (parts.empty()) continue;  // a text made elsewhere ("%s")
    EXPECT_TRUE(held_by_one(parts, texts)) << "\"" << error << "\" is listed for no builtin";
  }
}

}  // namespace
