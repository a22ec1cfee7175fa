// The builtin reference's companion table (kx/builtin_docs.inc) against the
// engine: every builtin it describes has a handler after a full start, every
// one it marks "not implemented" has the shared refusing handler, and no other
// builtin has a handler.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/builtins.h"
#include "engine/start.h"
#include "engine_fixture.h"
#include "settings/settings.h"

namespace {

struct Rows {
  std::set<int> described, notImplemented;
};

Rows companion_rows() {
  Rows r;
#define QEL_BUILTIN_TOPIC(title, text, ...)
#define QEL_BUILTIN_DOC(name, args, result, ...) r.described.insert(static_cast<int>(Builtin::name));
#define QEL_BUILTIN_NOT_IMPLEMENTED(name) r.notImplemented.insert(static_cast<int>(Builtin::name));
#include "kx/builtin_docs.inc"
#undef QEL_BUILTIN_TOPIC
#undef QEL_BUILTIN_DOC
#undef QEL_BUILTIN_NOT_IMPLEMENTED
  return r;
}

// Installs every handler as the engine's start does.
void start_all_steps(RunDir& d) {
  setenv("QEL_WINDIR", d.win.c_str(), 1);
  setenv("QEL_RUNDIR", d.rundir.c_str(), 1);
  d.write("app.pym", "[GUI]\nEnableDialogs=0\n");
  ASSERT_TRUE(settings_load(d.path("app.pym"), [](const std::string& m) { ADD_FAILURE() << m; }));
  register_core_builtins();
  std::size_t n = 0;
  const StartStep* steps = start_steps(&n);
  for (std::size_t i = 0; i < n; ++i)
    if (steps[i].run) steps[i].run();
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

}  // namespace
