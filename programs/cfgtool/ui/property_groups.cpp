/*
 * Builds the main window's table of groups once, pairing each name and description with a function
 * that creates the editing page on demand. Groups with a plain settings page are looked up in
 * FixedPages(), and the others name their own dialog class. No page exists until its function is
 * called with a parent.
 */
#include "property_groups.h"

#include <string_view>
#include <vector>

#include "display_pages.h"
#include "fixed_pages.h"
#include "list_pages.h"
#include "settings_page_dialog.h"

namespace cfgtool {
namespace {

// The text must match the table's group exactly. Without a match the group has a null name and an
// empty page function, which throws if called. The lambda keeps a reference to the table's entry,
// so that entry must outlive the groups.
PropertyGroup Fixed(const char* group) {
  for (const PageDef& p : FixedPages())
    if (std::string_view(p.group) == group)
      return {p.group, p.description, [&p](QWidget* parent) { return std::make_unique<CSettingsPage>(parent, p); }};
  return {};
}

std::vector<PropertyGroup> MakeGroups() {
  return {
      {"Constants", "Lets you set constants, fixed values that are available each time you start QEL.",
       [](QWidget* parent) { return std::make_unique<CConstantsPage>(parent); }},
      Fixed("System"),
      Fixed("Priorities"),
      Fixed("KLC"),
      {"KLs", "Lets you specify which QEL Libraries to load when running QEL.",
       [](QWidget* parent) { return std::make_unique<CLibraryPage>(parent, KlsPage()); }},
      {"RLLs", "Lets you specify which Runtime Link Libraries to load when running QEL.",
       [](QWidget* parent) { return std::make_unique<CLibraryPage>(parent, RllsPage()); }},
      {"GUI",
       "Lets you control how the QEL run-time engine appears, including the tray icon, QEL Display, and Control "
       "Panel.",
       [](QWidget* parent) { return std::make_unique<CGuiPage>(parent); }},
      Fixed("Tracing"),
      Fixed("Logging"),
      Fixed("Database"),
      Fixed("Built-In Functions"),
      {"Directories", "Lets you set the paths to search for function and include files.",
       [](QWidget* parent) { return std::make_unique<CDirectoriesPage>(parent); }},
      {"Colors", "Lets you set the 16 custom colors you can use in the QEL Display.",
       [](QWidget* parent) { return std::make_unique<CColorsPage>(parent); }},
      Fixed("Miscellaneous"),
  };
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned span stays valid for
// callers.
std::span<const PropertyGroup> PropertyGroups() {
  static const std::vector<PropertyGroup> groups = MakeGroups();
  return groups;
}

}  // namespace cfgtool
