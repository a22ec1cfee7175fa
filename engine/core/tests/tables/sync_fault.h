// Makes fdatasync fail with EIO while set, as a disk that lost the pages a
// sync was to write; every other sync of the program goes through.
#pragma once

void fail_syncs(bool on);
// From now on the next 'passing' syncs go through and those after them
// fail, until fail_syncs(false).
void fail_syncs_after(int passing);
