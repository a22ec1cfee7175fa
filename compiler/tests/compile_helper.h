// Compiles source text in memory and captures the message stream.
#pragma once
#include "compilation.h"
#include "compiler_settings.h"
#include "diagnostics.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace qelc::test {

// unit is built from *settings and *diag, so both sit on the heap, where their addresses hold when
// a Compiled is moved. Members are destroyed in reverse order, so unit goes before the two objects
// it was given.
struct Compiled {
  bool ok = false;
  bool stopped = false;
  int errors = 0;
  std::string messages;
  std::unique_ptr<CompilerSettings> settings;
  std::unique_ptr<Diagnostics> diag;
  std::unique_ptr<Compilation> unit;

  std::vector<std::uint8_t> code() const { return unit->code().bytes(); }
  bool has(const std::string& text) const { return messages.find(text) != std::string::npos; }
};

inline Compiled compileText(const std::string& source, CompilerSettings settings = {},
                            const std::string& name = "t.ks",
                            const std::function<void(Compilation&)>& prepare = nullptr) {
  Compiled c;
  char* buf = nullptr;
  size_t size = 0;
  std::FILE* stream = open_memstream(&buf, &size);
  c.settings = std::make_unique<CompilerSettings>(std::move(settings));
  c.diag = std::make_unique<Diagnostics>(stream);
  c.unit = std::make_unique<Compilation>(*c.settings, *c.diag);
  try {
    c.unit->declareSettingsConstants();
    // Runs after the settings' constants are declared and before any source is read, the point
    // where a test can still set up the unit, such as its spool.
    if (prepare) prepare(*c.unit);
    c.ok = c.unit->compile(name, source);
  } catch (const CompileStop&) {
    c.stopped = true;
  }
  c.errors = c.diag->errorCount();
  // buf and size are only up to date after a flush or close, so the stream is closed before the
  // text is copied. The buffer then belongs to the caller and is freed here.
  std::fclose(stream);
  c.messages.assign(buf, size);
  std::free(buf);
  return c;
}

// Settings without line marks, so code bytes are only the instructions.
inline CompilerSettings plainSettings() {
  CompilerSettings s;
  s.generateLineMarks = false;
  return s;
}

}  // namespace qelc::test
