// Recordset functions that read and change records.
#include "functions.h"
#include "platform/text.h"
#include "reports.h"
#include "trace.h"
#include "values.h"

namespace dbp {

namespace {

// Carries out the script calls that read, add, change, save and delete records of the task's
// current recordset. Each one packs a single recordset operation into a lambda and hands it to
// OnCurrent, which finds the recordset, keeps it alive, notes an early wake and turns the code
// into text. Calls that return data compare that text with "0", the success code, and give an
// empty string otherwise. Argument counts are checked before the recordset is looked up.
std::u16string Affect(Call& c, int (CADORs::*op)(const std::u16string*, int, bool*)) {
  if (c.argc() > 1) return Result(ArgCountError(c, u"This function requires 0 to 1 arguments"));
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return (rs->*op)(c.Arg(0), c.task, w); });
}

}  // namespace

// The data comes back through the captured piece, as OnCurrent itself can return only a code. A
// failure and an empty piece look the same to the script.
std::u16string Body_ASGetFirst(Call& c) {
  std::u16string piece;
  std::u16string r = OnCurrent(c, [&](CADORs* rs, bool*) { return rs->GetFirst(c.args[0], piece); });
  return r == u"0" ? piece : u"";
}

std::u16string Body_ASGetMore(Call& c) {
  std::u16string piece;
  std::u16string r = OnCurrent(c, [&](CADORs* rs, bool*) { return rs->GetMore(piece); });
  return r == u"0" ? piece : u"";
}

std::u16string Body_ASSaveField(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool*) { return rs->SaveField(c.args[0], c.args[1]); });
}

// Arguments are field and value in turn: "a", "1", "b", "2" becomes fields {a, b} and values {1,
// 2}. With no arguments both lists are empty and the record is added without initial values.
std::u16string Body_ASAddNew(Call& c) {
  if (c.argc() % 2) return Result(ArgCountError(c, u"Invalid number of arguments (must be an even number"));
  // 24 arguments are twelve pairs, the limit named in the message.
  if (c.argc() > 24)
    return Result(ArgCountError(
        c, u"Invalid number of arguments (maximum number of fields that can be given initial values is %d)", 12));
  std::vector<std::u16string> fields, values;
  for (std::size_t i = 0; i < c.argc(); i += 2) {
    fields.push_back(c.args[i]);
    values.push_back(c.args[i + 1]);
  }
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->AddRecord(fields, values, c.task, w); });
}

std::u16string Body_ASPut(Call& c) {
  if (c.argc() < 2 || c.argc() > 3) return Result(ArgCountError(c, u"This function requires 2 to 3 arguments"));
  // Passed along with the type because VT_EMPTY is itself zero: the flag tells a type that was
  // left out from one given as 0.
  bool typed = c.argc() == 3;
  VARTYPE vt = typed ? static_cast<VARTYPE>(ArgInt(c.args[2])) : static_cast<VARTYPE>(VT_EMPTY);
  return OnCurrent(c, [&](CADORs* rs, bool*) { return rs->Set(c.args[0], c.args[1], typed, vt); });
}

std::u16string Body_ASPutSpecial(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool*) { return rs->SetSpecial(c.args[0], c.args[1]); });
}

std::u16string Body_ASUpd(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->Update(c.task, w); });
}

std::u16string Body_ASUpdBatch(Call& c) { return Affect(c, &CADORs::UpdateBatch); }
std::u16string Body_ASCancelBatch(Call& c) { return Affect(c, &CADORs::CancelBatch); }

std::u16string Body_ASCancel(Call& c) {
  return OnCurrent(c, [](CADORs* rs, bool*) { return rs->CancelUpdate(); });
}

// Has the same effect as ASCancel and is traced under that name as well.
std::u16string Body_ASCancelUpdate(Call& c) {
  TraceCall("ASCancel", {});
  return Body_ASCancel(c);
}

std::u16string Body_ASDel(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->DeleteRecord(dal::adAffectCurrent, c.task, w); });
}

// Differs from ASDel in the scope alone: the group value addresses the records that pass the
// current filter, not just the current record.
std::u16string Body_ASFltrDel(Call& c) {
  return OnCurrent(c, [&](CADORs* rs, bool* w) { return rs->DeleteRecord(dal::adAffectGroup, c.task, w); });
}

}  // namespace dbp
