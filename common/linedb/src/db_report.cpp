/*
 * Turns a failed database operation into a message box. Each DbOperation has two wordings in
 * kTexts, one for failures reported by the database and one for C++ exceptions. Both report
 * functions pick their wording through TextsOf and display it through Show, which titles the box
 * with the program's name.
 */
#include "linedb/db_report.h"

#include "platform/debug.h"
#include "platform/process.h"

namespace linedb {
namespace {

// The two texts end with a line break, so details can be appended directly. The hint defaults to
// false, which lets most rows leave it out.
struct Texts {
  DbOperation op;
  const char* exception;
  const char* failure;
  bool providerHint = false;
};

// Rows are found by their operation, not by index, so their order is free except for the first,
// which also serves as the fallback.
constexpr Texts kTexts[] = {
    {DbOperation::OpenConnection, "There was an exception opening the connection.\n",
     "There was a com error opening the connection.\n", true},
    {DbOperation::OpenRecordset, "There was an exception opening the record.\n",
     "There was a com error opening the record.\n"},
    {DbOperation::AddNew, "There was an exception adding a new record.\n",
     "There was a com error adding a new record.\n"},
    {DbOperation::GetFieldValue, "There was an exception getting a field value.\n",
     "There was a com error getting a field value.\n"},
    {DbOperation::SetFieldValue, "There was an exception setting a field value.\n",
     "There was a com error setting a field value.\n"},
    {DbOperation::Update, "There was an exception updating.\n", "There was a com error updating.\n"},
    {DbOperation::CreateDatabase, "There was an exception creating the database.\n",
     "There was a com error creating the database.\n", true},
    {DbOperation::CreateTable, "There was an exception creating the table.\n",
     "There was a com error creating the table.\n"},
    {DbOperation::RenameTable, "There was an exception changing the table name.\n",
     "There was a com error changing the table name.\n"},
    {DbOperation::OpenTableSchema, "There was an exception opening the table schema.\n",
     "There was a com error opening the table schema.\n", true},
    {DbOperation::OpenFieldSchema, "There was an exception opening the field schema.\n",
     "There was a com error opening the field schema.\n"},
    {DbOperation::GetNextTable, "There was an exception getting the next table.\n",
     "There was a com error getting the next table.\n"},
    {DbOperation::GetNextField, "There was an exception getting the next field.\n",
     "There was a com error getting the next field.\n"},
    {DbOperation::CreateField, "There was an exception creating a field.\n",
     "There was a com error creating a field.\n"},
};

const Texts& TextsOf(DbOperation op) {
  for (const Texts& t : kTexts)
    if (t.op == op) return t;
  // An operation without a row gets the wording for opening a connection, so a new DbOperation
  // needs its own row above to be described correctly.
  return kTexts[0];
}

void Show(const std::string& text, unsigned type) {
  MessageBox(0, text.c_str(), plat::ExecutableBaseName().c_str(), type);
}

}  // namespace

void ReportDbFailure(DbOperation op, const std::string& description, const std::string& codeText) {
  // The box reads as the failure sentence, the description and the code text, each on its own
  // line. An empty description adds no blank line.
  std::string text = TextsOf(op).failure + description;
  if (!description.empty()) text += "\n";
  text += codeText;
  // Every failure to open is one of the database provider's: point at the help.
  if (TextsOf(op).providerHint)
    text += "\n\nPlease see the Help file for guidance on Provider issues.";
  Show(text, MB_OK | MB_ICONWARNING);
}

void ReportException(DbOperation op, const std::exception* e) {
  // A null exception and an empty what() both give the fallback sentence. Longer texts are cut to
  // their first 255 characters.
  std::string own = e && *e->what() ? std::string(e->what()).substr(0, 255) : "No further information available.";
  Show(TextsOf(op).exception + own, MB_OK);
}

}  // namespace linedb
