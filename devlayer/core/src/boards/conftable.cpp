// The first process that uses the table after all users have ended empties
// it; the named mutex marks that some running process has done so.
#include "velim/conftable.h"

#include <cstdio>
#include <cstring>

#include "platform/ini.h"
#include "platform/sync.h"
#include "velim/critsec.h"
#include "velim/enum_names.h"
#include "velim/errors.h"
#include "velim/routerinfo.h"

namespace {

#define CONFERR() ErrStore("r4xxconf2", __LINE__)

CStaticCritSec s_prepareLock;
bool s_prepareTried = false;
HANDLE s_tableMutex = nullptr;

void EmptyTable() {
  char names[1024] = {};
  DWORD got = GetPrivateProfileSectionNames(names, sizeof names, kConfTableFile);
  // Names lie end to end, each closed by a null: after "ab" the next starts 3 bytes on.
  for (const char* s = names; s < names + got && *s; s += std::strlen(s) + 1)
    WritePrivateProfileSection(s, "\0", kConfTableFile);
}

void Prepare() {
  CCritSecLock lock(s_prepareLock);
  if (s_prepareTried) return;
  // Set before the work, so a failure is reported once and not retried; the table calls carry on
  // regardless.
  s_prepareTried = true;
  // Makes the check for the mutex and the emptying one step between processes. Otherwise a second
  // process could read or save entries while the first is still clearing them.
  HANDLE sem = CreateSemaphore(nullptr, 1, 1, "ConfSem");
  if (!sem) {
    CONFERR(), Err_(4, "Cannot create 'ConfSem' semaphore");
    return;
  }
  DWORD wait = WaitForSingleObject(sem, INFINITE);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    CONFERR(), Err_(5, "Error waiting for 'ConfSem' semaphore");
    CloseHandle(sem);
    return;
  }
  // The handle is kept open on purpose: Windows removes the named mutex when its last handle
  // closes, and the next process then finds none and empties the table.
  s_tableMutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, "ConfTableMutex");
  if (!s_tableMutex) {
    s_tableMutex = CreateMutex(nullptr, FALSE, "ConfTableMutex");
    EmptyTable();
  }
  ReleaseSemaphore(sem, 1, nullptr);
  CloseHandle(sem);
}

// Exists for its side effect, registering the reader during static initialisation.
const bool s_installed = (SetReadConfTableSlot(ReadConfTableSlot), true);

}  // namespace

// The section is the technology's name: index 3 with slot 120 is stored there as 3=120.
bool SaveConfTableSlot(TECHTYPE tech, int index, int slot) {
  Prepare();
  char key[16], value[16];
  std::snprintf(key, sizeof key, "%d", index);
  std::snprintf(value, sizeof value, "%d", slot);
  const char* section = TechTypeToStr(tech);
  if (!WritePrivateProfileString(section, key, value, kConfTableFile))
    return CONFERR(), Err_(1, "Cannot write private profile for saving %s:%s %s %s", section, key, value,
                           kConfTableFile);
  return true;
}

bool RemoveConfTableSlot(TECHTYPE tech, int index) {
  Prepare();
  char key[16];
  std::snprintf(key, sizeof key, "%d", index);
  const char* section = TechTypeToStr(tech);
  // A null value deletes the key.
  if (!WritePrivateProfileString(section, key, nullptr, kConfTableFile))
    return CONFERR(), Err_(2, "Cannot write private profile for removing %s:%s %s %s", section, key, "",
                           kConfTableFile);
  return true;
}

// A party without an entry is no error: the result is true and *slot is -1.
bool ReadConfTableSlot(TECHTYPE tech, int index, int* slot) {
  if (!slot) return CONFERR(), Err_(3, "Internal error: pointer to ScBusSlot is null");
  Prepare();
  char key[16];
  std::snprintf(key, sizeof key, "%d", index);
  *slot = static_cast<int>(GetPrivateProfileInt(TechTypeToStr(tech), key, -1, kConfTableFile));
  return true;
}
