#include "compiler_settings.h"

#include "source_input.h"
#include "text_util.h"

#include <cstdlib>
#include <map>
#include <strings.h>

namespace qelc {
namespace {

// Section and key names compare without case, as in the profile functions.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};
using Section = std::map<std::string, std::string, NoCase>;
using Profile = std::map<std::string, Section, NoCase>;

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

Profile parse(const std::string& text) {
  Profile profile;
  Section* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      current = &profile[trim(line.substr(1, close == std::string::npos ? std::string::npos
                                                                          : close - 1))];
      continue;
    }
    size_t eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1)).substr(0, 511);
    current->emplace(key, value);  // the first occurrence wins
  }
  return profile;
}

class Reader {
 public:
  explicit Reader(Profile p) : p_(std::move(p)) {}
  std::string text(const char* section, const std::string& key, const char* def = "") const {
    auto s = p_.find(section);
    if (s == p_.end()) return def;
    auto k = s->second.find(key);
    return k == s->second.end() ? def : k->second;
  }
  int integer(const char* section, const char* key, int def) const {
    std::string v = text(section, key);
    return v.empty() ? def : std::atoi(v.c_str());
  }
  void list(const char* section, const char* prefix, int count,
            std::vector<std::string>& out) const {
    out.clear();
    for (int n = 1; n <= count; ++n) {
      std::string v = text(section, prefix + std::to_string(n));
      if (!v.empty()) out.push_back(v);
    }
  }

 private:
  Profile p_;
};

}  // namespace

bool loadSettingsFile(const std::string& path, CompilerSettings& out) {
  std::string bytes;
  if (!SourceInput::readFile(hostPath(path), bytes)) return false;
  bool wide = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
              static_cast<unsigned char>(bytes[1]) == 0xFE;
  if (wide) {
    std::u16string text = SourceInput::decode(bytes);
    bytes = toUtf8(text);
  }
  Reader r(parse(bytes));
  out.reportUnusedVariables = r.integer("KLC", "ReportUnusedVariables", 0) != 0;
  out.generateLineMarks = r.integer("KLC", "GenerateLineMarks", 1) != 0;
  out.generateDebugSymbols = r.integer("KLC", "GenerateDebugSymbols", 1) != 0;
  out.verbose = r.integer("KLC", "Verbose", 0);
  out.stackDepth = r.integer("KLC", "StackDepth", 64);
  out.stackSize = r.integer("KLC", "StackSize", 163840);
  out.longFileNameSupport = r.integer("KLC", "LongFileNameSupport", 1);
  out.listFileName = r.text("KLC", "ListFileName");
  out.maxStringLength = r.integer("Task", "MaxStringLength", 4095);
  out.unicode = r.integer("Log", "Unicode", 1) != 0;
  r.list("RLLs", "RLL", 16, out.rlls);
  r.list("KLs", "Lib", 8, out.libs);
  r.list("FunFileDirs", "Dir", 32, out.funDirs);
  r.list("IncludeFileDirs", "Dir", 32, out.incDirs);
  r.list("Consts", "Const", 16, out.consts);
  return true;
}

}  // namespace qelc
