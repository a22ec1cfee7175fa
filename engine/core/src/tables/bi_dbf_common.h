// Helpers shared by the table builtins' source files.
#pragma once
#include <string>

#include "dbf_table.h"

// The table of a descriptor, or false after "173 Invalid base descriptor";
// another task's descriptor gives a warning when 'warnOther' is set.
bool checked_base(int bd, bool warnOther);
// The record of a descriptor (another task's one after a warning), or null
// after "236 Invalid record descriptor".
DbfRecord* checked_record(int rd);
DbfBase* base_of_record(const DbfRecord& r);
void bi_ret_ansi(const std::string& s);

void search_setup(int tasks);
void search_teardown();
void db_first_bi();
void db_key_bi();
void db_next_bi();
void db_prev_bi();
