/*
 * Builds the three key tables by including settings/settings.inc once for each type, with the
 * macros of the other two types expanding to nothing. The enums in settings.h are made from the
 * same list in the same way, so an enum value is the index of its row here. Moving an entry within
 * its type changes both together, and with them the row ids.
 */
#include "settings_table.h"

#include <iterator>

namespace settings_table {

const IntRowDef kIntRows[] = {
#define QEL_SETTING_INT(section, key, def) {#section, #key, def},
#define QEL_SETTING_BOOL(section, key, def)
#define QEL_SETTING_STR(section, key, def)
#include "settings/settings.inc"
#undef QEL_SETTING_INT
#undef QEL_SETTING_BOOL
#undef QEL_SETTING_STR
};

const BoolRowDef kBoolRows[] = {
#define QEL_SETTING_INT(section, key, def)
#define QEL_SETTING_BOOL(section, key, def) {#section, #key, def},
#define QEL_SETTING_STR(section, key, def)
#include "settings/settings.inc"
#undef QEL_SETTING_INT
#undef QEL_SETTING_BOOL
#undef QEL_SETTING_STR
};

// The u"" in front joins with the plain literal from the list and makes the whole default UTF-16.
const StrRowDef kStrRows[] = {
#define QEL_SETTING_INT(section, key, def)
#define QEL_SETTING_BOOL(section, key, def)
#define QEL_SETTING_STR(section, key, def) {#section, #key, u"" def},
#include "settings/settings.inc"
#undef QEL_SETTING_INT
#undef QEL_SETTING_BOOL
#undef QEL_SETTING_STR
};

const std::size_t kIntRowCount = std::size(kIntRows);
const std::size_t kBoolRowCount = std::size(kBoolRows);
const std::size_t kStrRowCount = std::size(kStrRows);

}  // namespace settings_table
