#include "settings_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hub_settings.h"
#include "markdown.h"

namespace docgen {
namespace {

struct Row {
  std::string file;  // "" for the .pym file
  std::string section;
  std::string key;
  std::string type;
  std::string def;
};

std::string Quoted(const char* text) { return *text ? Code(text) : "(empty)"; }

std::vector<Row> PymRows() {
  std::vector<Row> rows;
#define QEL_SETTING_INT(section, key, def) rows.push_back({"", #section, #key, "integer", std::to_string(def)});
#define QEL_SETTING_BOOL(section, key, def) rows.push_back({"", #section, #key, "0 or 1", (def) ? "1" : "0"});
#define QEL_SETTING_STR(section, key, def) rows.push_back({"", #section, #key, "text", Quoted(def)});
#include "settings/settings.inc"
#undef QEL_SETTING_INT
#undef QEL_SETTING_BOOL
#undef QEL_SETTING_STR
  return rows;
}

std::string IniDefault(int v) { return std::to_string(v); }
std::string IniDefault(bool v) { return v ? "1" : "0"; }
std::string IniDefault(const char* v) { return Quoted(v); }

std::vector<Row> IniRows() {
  const std::string type[] = {"integer", "0 or 1", "text"};
  enum { Int, Bool, Text };
  const char* const kQel = "QEL.INI";
  const char* const kVelim = "Velim.INI";
  std::vector<Row> rows;
#define QEL_INI_KEY(file, section, key, kind, def) \
  rows.push_back({k##file, #section, #key, type[kind], IniDefault(def)});
#define QEL_INI_SECTION(file, section) \
  rows.push_back({k##file, #section, "", "the whole section", ""});
#include "inikeys/ini_keys.inc"
#undef QEL_INI_KEY
#undef QEL_INI_SECTION
  return rows;
}

// Splits "Dir12" into "Dir" and 12; -1 when the key ends in no number.
int KeyNumber(const std::string& key, std::string* stem) {
  std::size_t end = key.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(key[end - 1]))) --end;
  *stem = key.substr(0, end);
  return end == key.size() || end == 0 ? -1 : std::stoi(key.substr(end));
}

// Numbered keys of one section, type and default in a row become one line.
std::vector<Row> Collapse(const std::vector<Row>& rows) {
  std::vector<Row> out;
  for (std::size_t i = 0; i < rows.size();) {
    std::string stem, next;
    const int first = KeyNumber(rows[i].key, &stem);
    std::size_t j = i + 1;
    if (first >= 0)
      while (j < rows.size() && rows[j].section == rows[i].section && rows[j].type == rows[i].type &&
             rows[j].def == rows[i].def && KeyNumber(rows[j].key, &next) == first + int(j - i) &&
             next == stem)
        ++j;
    Row r = rows[i];
    if (j - i > 2) r.key += " … " + rows[j - 1].key;
    else j = i + 1;
    out.push_back(r);
    i = j;
  }
  return out;
}

void WriteTable(std::ostream& out, std::vector<Row> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.section < b.section; });
  out << "| section | key | type | default |\n|---|---|---|---|\n";
  for (const Row& r : Collapse(rows))
    out << "| " << r.section << " | " << (r.key.empty() ? "" : Code(r.key)) << " | " << r.type
        << " | " << Cell(r.def) << " |\n";
}

// WYX.INI: the objects' file, its hub keys from the hub's own key table.
void WriteWyxIni(std::ostream& out) {
  out << "\n## WYX.INI\n\n"
         "The settings of the objects (the hub, the voice object and the others of\n"
         "`comobjects/`), their log server and the routing service, in the Windows\n"
         "directory beside QEL.INI. Read once per process. Its sections:\n\n"
         "- `[Control]`: `ErrorPopup` (Yes/No, default Yes: a run-time error of an object\n"
         "  shows a pop-up; No keeps them off), `LogForce` (Yes/No: every detail is\n"
         "  logged), `LogDir` (where the log server rolls its log files).\n"
         "- `[NetworkHub]`: the hub's keys, below. The default addresses serve the\n"
         "  engines of one machine; for several machines see the README's network hub.\n"
         "- `[ICR]`: the switching boards' settings of the routing service, a key per\n"
         "  board (`<board>_SB`, `_SC`, `_SE`, `_ST`).\n\n"
         "| section | key | default | meaning |\n|---|---|---|---|\n";
  for (const hub::HubSettingDoc& d : hub::HubSettingDocs())
    out << "| NetworkHub | " << Code(d.key) << " | " << (d.defaultValue.empty() ? "(empty)" : Code(d.defaultValue))
        << " | " << Cell(d.meaning) << " |\n";
}

}  // namespace

void WriteSettingsPage(std::ostream& out) {
  out << "# Settings\n\n"
         "Generated from `common/settings/include/settings/settings.inc`,\n"
         "`common/inikeys/include/inikeys/ini_keys.inc` and the hub's key table\n"
         "(`comobjects/hubobj/protocol/hub_settings.cpp`) by `docgen`: edit those tables,\n"
         "not this page (`cmake --build <build> --target docs_update` writes it anew).\n\n"
         "## The settings file (.pym)\n\n"
         "An INI file, named on the command line of the compiler and of the engine.\n"
         "A key that is missing keeps its default; 0 or 1 switches read any other\n"
         "number as 1; texts hold at most 511 characters. Keys numbered one after\n"
         "another (`KXProgram1 … KXProgram16`) are one line here.\n\n";
  WriteTable(out, PymRows());
  const std::vector<Row> ini = IniRows();
  for (const char* file : {"QEL.INI", "Velim.INI"}) {
    out << "\n## " << file << "\n\n"
        << "In the Windows directory: `$QEL_WINDIR`, else `${XDG_CONFIG_HOME:-~/.config}/qel`.\n";
    if (std::string(file) == "Velim.INI")
      out << "A section read whole holds one entry per line (its keys are the device\n"
             "layer's own).\n";
    out << "\n";
    std::vector<Row> rows;
    std::copy_if(ini.begin(), ini.end(), std::back_inserter(rows),
                 [&](const Row& r) { return r.file == file; });
    WriteTable(out, rows);
  }
  WriteWyxIni(out);
}

}  // namespace docgen
