/*
 * Builds the settings page from key tables and separate tables of meanings. Both kinds are
 * included as macro lists and turned into Row and SettingDoc vectors; AttachMeanings then joins
 * them and refuses gaps, repeats and leftovers. The joined rows are grouped, by editor page for
 * the .pym keys and by file for the INI keys, and WriteTable sorts them, folds runs of numbered
 * keys and prints them. The part on WYX.INI is fixed text followed by the hub's own key table.
 */
#include "settings_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "hub_settings.h"
#include "markdown.h"

namespace docgen {
namespace {

// One line of a settings table. An empty key stands for a section that is read whole; meaning
// stays empty until AttachMeanings fills it.
struct Row {
  std::string file;  // "" for the .pym file
  std::string section;
  std::string key;
  std::string type;
  std::string def;
  std::string meaning;
};

// A meaning of the docs tables, for one key or for a numbered key's stem.
struct SettingDoc {
  std::string file;
  std::string section;
  std::string key;
  std::string meaning;
  // Set once a row has taken this meaning; one still unset at the end describes a key that does
  // not exist.
  bool used = false;
};

// An empty default is spelled out, since an empty code span would not be readable in the table.
std::string Quoted(const char* text) { return *text ? Code(text) : "(empty)"; }

// Includes the settings table with one macro per type. Section and key are turned into texts from
// their bare tokens, so the page shows them exactly as the table spells them.
std::vector<Row> PymRows() {
  std::vector<Row> rows;
#define QEL_SETTING_INT(section, key, def) rows.push_back({"", #section, #key, "integer", std::to_string(def), ""});
#define QEL_SETTING_BOOL(section, key, def) rows.push_back({"", #section, #key, "0 or 1", (def) ? "1" : "0", ""});
#define QEL_SETTING_STR(section, key, def) rows.push_back({"", #section, #key, "text", Quoted(def), ""});
#include "settings/settings.inc"
#undef QEL_SETTING_INT
#undef QEL_SETTING_BOOL
#undef QEL_SETTING_STR
  return rows;
}

// The section and key tokens must be spelled as in the settings table, as the two are matched by
// text.
std::vector<SettingDoc> PymDocs() {
  std::vector<SettingDoc> docs;
#define QEL_SETTING_DOC(section, key, meaning) docs.push_back({"", #section, #key, meaning, false});
#include "settings/setting_docs.inc"
#undef QEL_SETTING_DOC
  return docs;
}

// The overload is picked by the type of the default in the table, not by its kind column. The one
// for texts is needed because a string literal would otherwise convert to bool and print as "1".
std::string IniDefault(int v) { return std::to_string(v); }
std::string IniDefault(bool v) { return v ? "1" : "0"; }
std::string IniDefault(const char* v) { return Quoted(v); }

std::vector<Row> IniRows() {
  const std::string type[] = {"integer", "0 or 1", "text"};
  // These names are the words of the table's kind column and index type above, so both must keep
  // the same order.
  enum { Int, Bool, Text };
  // The macros below paste k in front of the table's file column: Qel becomes kQel, which gives
  // "QEL.INI". Another file in the table needs a constant of that form here and in IniDocs.
  const char* const kQel = "QEL.INI";
  const char* const kVelim = "Velim.INI";
  std::vector<Row> rows;
#define QEL_INI_KEY(file, section, key, kind, def) \
  rows.push_back({k##file, #section, #key, type[kind], IniDefault(def), ""});
// A whole section has neither key nor default, and its type column says so.
#define QEL_INI_SECTION(file, section) \
  rows.push_back({k##file, #section, "", "the whole section", "", ""});
#include "inikeys/ini_keys.inc"
#undef QEL_INI_KEY
#undef QEL_INI_SECTION
  return rows;
}

// Section docs get an empty key, which is what matches them to the whole-section rows of IniRows.
std::vector<SettingDoc> IniDocs() {
  const char* const kQel = "QEL.INI";
  const char* const kVelim = "Velim.INI";
  std::vector<SettingDoc> docs;
#define QEL_INI_KEY_DOC(file, section, key, meaning) docs.push_back({k##file, #section, #key, meaning, false});
#define QEL_INI_SECTION_DOC(file, section, meaning) docs.push_back({k##file, #section, "", meaning, false});
#include "inikeys/ini_key_docs.inc"
#undef QEL_INI_KEY_DOC
#undef QEL_INI_SECTION_DOC
  return docs;
}

// Splits "Dir12" into "Dir" and 12; -1 when the key ends in no number.
int KeyNumber(const std::string& key, std::string* stem) {
  std::size_t end = key.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(key[end - 1]))) --end;
  *stem = key.substr(0, end);
  // A key made of digits alone counts as not numbered, like one without digits at the end. Leading
  // zeros are lost: "Dir07" gives 7. The number must fit an int, or std::stoi throws.
  return end == key.size() || end == 0 ? -1 : std::stoi(key.substr(end));
}

// Names a key in messages: ".pym [Load] Dir1", or "QEL.INI [Load]" when the key is empty.
std::string Name(const std::string& file, const std::string& section, const std::string& key) {
  return (file.empty() ? std::string(".pym") : file) + " [" + section + "]" + (key.empty() ? "" : " " + key);
}

// Gives each row its meaning: the doc of its key, or of its stem when the key
// is numbered. A row without one, a key described twice and a doc whose key
// the table lacks are each a problem, told with the docs table's name.
bool AttachMeanings(std::vector<Row>& rows, std::vector<SettingDoc> docs, const char* table, std::string* problem) {
  // Stores the message and returns false, so that a check can end with a single return.
  auto fail = [&](const std::string& file, const std::string& section, const std::string& key, const char* what) {
    *problem = std::string(table) + ": " + Name(file, section, key) + what;
    return false;
  };
  // Compares each pair of docs before rows are matched. Without it the search below would take the
  // first of two and the second would be reported, misleadingly, as no key of the table.
  for (std::size_t i = 0; i < docs.size(); ++i)
    for (std::size_t j = i + 1; j < docs.size(); ++j)
      if (docs[i].file == docs[j].file && docs[i].section == docs[j].section && docs[i].key == docs[j].key)
        return fail(docs[i].file, docs[i].section, docs[i].key, " is described twice");
  for (Row& r : rows) {
    std::string stem;
    // With a key "Dir12" the stem is "Dir", and a doc for either of the two fits.
    const bool numbered = KeyNumber(r.key, &stem) >= 0;
    // The first match in the order of the docs table wins. A meaning meant for one numbered key
    // alone must therefore stand before the one for its stem.
    auto doc = std::find_if(docs.begin(), docs.end(), [&](const SettingDoc& d) {
      return d.file == r.file && d.section == r.section && (d.key == r.key || (numbered && d.key == stem));
    });
    if (doc == docs.end()) return fail(r.file, r.section, r.key, " has no meaning");
    // Several rows may use the same doc, as the numbered keys of one stem do. docs is a copy, so
    // the marks do not outlive the call.
    doc->used = true;
    r.meaning = doc->meaning;
  }
  // Catches meanings left behind when a key was renamed or removed from its table.
  for (const SettingDoc& d : docs)
    if (!d.used) return fail(d.file, d.section, d.key, " is described but is no key of the table");
  return true;
}

// Numbered keys of one section, type and default in a row become one line.
std::vector<Row> Collapse(const std::vector<Row>& rows) {
  // Looks only at neighbouring rows, so the numbers must follow one another in the list. File is
  // not compared: the callers pass rows of one file at a time.
  std::vector<Row> out;
  for (std::size_t i = 0; i < rows.size();) {
    std::string stem, next;
    const int first = KeyNumber(rows[i].key, &stem);
    std::size_t j = i + 1;
    // Extends the run while the numbers rise by one: from "Dir1" at i, the row at i + 1 must be
    // "Dir2". KeyNumber has to be called before the stems are compared, because that call fills
    // next.
    if (first >= 0)
      while (j < rows.size() && rows[j].section == rows[i].section && rows[j].type == rows[i].type &&
             rows[j].def == rows[i].def && KeyNumber(rows[j].key, &next) == first + int(j - i) &&
             next == stem)
        ++j;
    Row r = rows[i];
    // Three or more become one line, "Dir1 … Dir16", with the type, default and meaning of the
    // first. For a run of two, j goes back to i + 1, so that both are written as rows of their
    // own.
    if (j - i > 2) r.key += " … " + rows[j - 1].key;
    else j = i + 1;
    out.push_back(r);
    i = j;
  }
  return out;
}

// Takes the rows by value because it sorts them. The sort has to be stable: keys of a section keep
// their table order, on which the folding of numbered keys relies.
void WriteTable(std::ostream& out, std::vector<Row> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.section < b.section; });
  out << "| section | key | type | default | meaning |\n|---|---|---|---|---|\n";
  // Default and meaning pass through Cell, since a '|' or a line end in them would break the table
  // row.
  for (const Row& r : Collapse(rows))
    out << "| " << r.section << " | " << (r.key.empty() ? "" : Code(r.key)) << " | " << r.type
        << " | " << Cell(r.def) << " | " << Cell(r.meaning) << " |\n";
}

// The pages of the settings editor (cfgtool), in its list's order, with the
// sections whose keys each edits: the .pym keys are told page by page, so
// that F1 on a page (help topic "cfgtool-" and the heading's anchor) finds
// its keys under the page's name.
struct EditorPage {
  const char* name;
  // Section names as the settings table spells them; they are compared exactly.
  std::vector<std::string> sections;
};

const std::vector<EditorPage>& EditorPages() {
  // Built on the first call and kept, so the reference returned stays valid. The order here is the
  // order of the headings on the page.
  static const std::vector<EditorPage> pages = {
      {"Constants", {"Consts"}},
      {"System", {"Load", "Task", "Exceptions"}},
      {"Priorities", {"Prio"}},
      {"KLC", {"KLC"}},
      {"KLs", {"KLs"}},
      {"RLLs", {"RLLs", "RLLParameters"}},
      {"GUI", {"GUI", "PymBox", "TrayIcon"}},
      {"Tracing", {"Trace"}},
      {"Logging", {"Log"}},
      {"Database", {"DBF", "NTX"}},
      {"Built-In Functions", {"Buf", "Msg", "Sem", "Glb", "File"}},
      {"Directories", {"FunFileDirs", "IncludeFileDirs"}},
      {"Colors", {"Colors"}},
      {"Miscellaneous", {"DateTime", "Ser"}},
  };
  return pages;
}

bool OnPage(const EditorPage& page, const Row& row) {
  return std::find(page.sections.begin(), page.sections.end(), row.section) != page.sections.end();
}

// The .pym keys under a heading per page, then those no page edits. A
// section the pages name that the table lacks, or that two pages name, is a
// problem.
bool WritePymTables(std::ostream& out, const std::vector<Row>& rows, std::string* problem) {
  // Holds the rows not yet shown and shrinks page by page.
  std::vector<Row> rest = rows;
  for (const EditorPage& page : EditorPages()) {
    for (const std::string& section : page.sections) {
      // Searching rest instead of rows finds two mistakes with one test: a section the table
      // lacks, and one whose rows an earlier page has already taken out.
      if (std::none_of(rest.begin(), rest.end(), [&](const Row& r) { return r.section == section; })) {
        *problem = "the settings editor's page " + std::string(page.name) + " names the section " + section +
                   ", which the settings table lacks or an earlier page names";
        return false;
      }
    }
    // Copied before they are erased from rest; both steps use the same test, so a row is either
    // shown here or left for later.
    std::vector<Row> shown;
    std::copy_if(rest.begin(), rest.end(), std::back_inserter(shown), [&](const Row& r) { return OnPage(page, r); });
    std::erase_if(rest, [&](const Row& r) { return OnPage(page, r); });
    out << "\n### " << page.name << "\n\n";
    WriteTable(out, shown);
  }
  // Whatever no page claimed ends up here, so a new section in the settings table appears on the
  // page even before an editor page names it.
  out << "\n### Other keys\n\nNo page of the settings editor shows these.\n\n";
  WriteTable(out, rest);
  return true;
}

// WYX.INI: the objects' file, its hub keys from the hub's own key table.
void WriteWyxIni(std::ostream& out) {
  // The keys of [Control] and [ICR] are described by this text alone, so a change to them has to
  // be made here by hand; just the [NetworkHub] rows below come from a table.
  out << "\n## WYX.INI\n\n"
         "The settings of the objects (the hub, the voice object and the others of\n"
         "`comobjects/`), their log server and the routing service, in the Windows\n"
         "directory beside QEL.INI. Read once per process. Its sections:\n\n"
         "- `[Control]`: `ErrorPopup` (Yes/No, default Yes: a run-time error of an object\n"
         "  shows a pop-up; No keeps them off), `LogForce` (Yes/No: every detail is\n"
         "  logged; the objects read a missing key as Yes, the log server as No); the\n"
         "  log server's own: `LogDir` (the folder of its log files, below the Windows\n"
         "  directory unless absolute; default `C:\\WYX`, which is `WYX` there),\n"
         "  `MaxLogFileSize` (bytes at which it rolls the log over, default 25000000),\n"
         "  `LogFileAppend` (Yes continues the last log, default No), `LogUnicode`\n"
         "  (Yes writes UTF-16, default Yes) and `LogStartup` (only copied into the\n"
         "  log's header).\n"
         "- `[NetworkHub]`: the hub's keys, below. The default addresses serve the\n"
         "  engines of one machine; for several machines see the README's network hub.\n"
         "- `[ICR]`: the switching boards' settings of the routing service, five keys\n"
         "  per board numbered from 0: `<board>_SB` bus rate (four digits, default\n"
         "  2222), `_SC` clock mode (six digits, default 000000), `_SE` encoding (a\n"
         "  letter, default M), `_ST` bus termination (two letters, default DD), `_SM`\n"
         "  ring mode (0 to 255, default 0); a bad value is logged and not applied.\n\n"
         "| section | key | default | meaning |\n|---|---|---|---|\n";
  // Written straight from the hub's table, without Row, so these keys are neither sorted nor
  // folded and have no type column.
  for (const hub::HubSettingDoc& d : hub::HubSettingDocs())
    out << "| NetworkHub | " << Code(d.key) << " | " << (d.defaultValue.empty() ? "(empty)" : Code(d.defaultValue))
        << " | " << Cell(d.meaning) << " |\n";
}

}  // namespace

bool WriteSettingsPage(std::ostream& out, std::string* problem) {
  std::vector<Row> pym = PymRows();
  std::vector<Row> ini = IniRows();
  // Both joins run before the first write, so a gap in the docs tables leaves out untouched. The
  // rows of the two INI files are checked together, as they share one docs table.
  if (!AttachMeanings(pym, PymDocs(), "settings/setting_docs.inc", problem) ||
      !AttachMeanings(ini, IniDocs(), "inikeys/ini_key_docs.inc", problem))
    return false;
  out << "# Settings\n\n"
         "Generated by `docgen` from the key tables the programs read and the\n"
         "meanings beside them: `common/settings/include/settings/settings.inc` with\n"
         "`setting_docs.inc`, `common/inikeys/include/inikeys/ini_keys.inc` with\n"
         "`ini_key_docs.inc`, and the hub's key table\n"
         "(`comobjects/hubobj/protocol/hub_settings.cpp`): edit those tables, not this\n"
         "page (`cmake --build <build> --target docs_update` writes it anew).\n\n"
         "## The settings file (.pym)\n\n"
         "An INI file, named on the command line of the compiler and of the engine.\n"
         "A key that is missing keeps its default; 0 or 1 switches read any other\n"
         "number as 1; texts hold at most 511 characters. Keys numbered one after\n"
         "another (`KXProgram1 … KXProgram16`) are one line here. The keys are\n"
         "grouped by the page of the settings editor (`cfgtool`, QEL Settings in\n"
         "the workbench) that edits their section; F1 on a page opens its group.\n";
  // Can fail after the introduction has been written; on false the caller must discard what out
  // holds.
  if (!WritePymTables(out, pym, problem)) return false;
  // The names must equal the constants in IniRows, or the filter below finds no rows and the table
  // stays empty.
  for (const char* file : {"QEL.INI", "Velim.INI"}) {
    out << "\n## " << file << "\n\n"
        << "In the Windows directory: `$QEL_WINDIR`, else `${XDG_CONFIG_HOME:-~/.config}/qel`.\n";
    // Made a std::string so that the texts are compared, not the two pointers.
    if (std::string(file) == "Velim.INI")
      out << "A section read whole holds one entry per line (its keys are the device\n"
             "layer's own).\n";
    out << "\n";
    std::vector<Row> rows;
    // Narrows the rows to one file, which the folding in Collapse takes for granted.
    std::copy_if(ini.begin(), ini.end(), std::back_inserter(rows),
                 [&](const Row& r) { return r.file == file; });
    WriteTable(out, rows);
  }
  WriteWyxIni(out);
  return true;
}

}  // namespace docgen
