// Every wrapper of every family by its vendor name, exported or not.
#pragma once

struct VendorWrapperEntry {
  const char* name;
  void* address;
};

// Lists of the families, each ended by a null name; the whole ended by null.
extern const VendorWrapperEntry* const g_vendorWrapperLists[];
