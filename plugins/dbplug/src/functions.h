// Bodies of the script functions, one per row of the function table, and
// the helpers they share.
#pragma once
#include <string>

#include "objects.h"
#include "script_calls.h"

namespace dbp {

#define DBP_ROW(name, kind, ...) std::u16string Body_##name(Call& c);
#define DBP_NOW(name, kind) std::u16string Body_##name(Call& c);
#define DBP_SYNC(name, kind) std::u16string Body_##name(Call& c);
#include "function_rows.inc"
#undef DBP_ROW
#undef DBP_NOW
#undef DBP_SYNC
std::u16string Body_ASCancelUpdate(Call& c);

// Takes the lock and finds the task's current object of a kind.
int CurrentConn(Call& c, CPYMTask** task, CADOConn** out);
int CurrentRs(Call& c, CPYMTask** task, CADORs** out);
int CurrentCmd(Call& c, CPYMTask** task, CADOCmd** out);
int ArgCountError(const Call& c, const char16_t* fmt, ...);
// The message of a code logged under the calling function's name.
int Label(const Call& c, int code, const char16_t* msg);

// Creates and registers a connection or recordset in its map; it becomes the
// task's current one. A failing step removes it again.
template <class T>
int NewObject(Call& c, CPYMTask* t, const std::u16string& name, bool isPublic, CADOMap* publicMap,
              CADOMap* (CPYMTask::*privateMap)(), int (CPYMTask::*makeCurrent)(T*), T** out) {
  auto* obj = new T;
  int rc = obj->Init(name, isPublic, c.task);
  CADOMap* map = isPublic ? publicMap : (t->*privateMap)();
  if (rc == kOk) rc = map->Add(obj);
  if (rc == kOk) rc = (t->*makeCurrent)(obj);
  if (rc != kOk) {
    map->DelByString(name);
    Destroy(obj);
    return rc;
  }
  *out = obj;
  return kOk;
}

// Runs an operation on the task's current recordset (kept alive meanwhile);
// its code as the result, the early wake noted.
template <class Op>
std::u16string OnCurrent(Call& c, Op op) {
  CPYMTask* t = nullptr;
  CADORs* rs = nullptr;
  int rc = CurrentRs(c, &t, &rs);
  if (rc != kOk) return Result(rc);
  CADORef keep(rs);
  bool woken = false;
  rc = op(rs, &woken);
  c.Woken(woken);
  return Result(rc);
}
bool Blank(const std::u16string& s);

}  // namespace dbp
