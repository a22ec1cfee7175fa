// The settings file being edited and its working copy: every page writes
// into a copy in the temporary folder, and Save puts the copy in place of
// the file, so the file changes only when the user saves.
#pragma once
#include <functional>
#include <string>

namespace cfgtool {

// The first bytes of a new settings file: the comment in UTF-16LE and one
// zero unit, no byte-order mark and no line end.
std::string NewFileHeader();

// "Untitled%d.pym" in 'dir' with the first number from 0 not taken.
std::string UntitledName(const std::string& dir);

class SettingsDocument {
 public:
  // Answers a question with Yes (true) or No.
  using Ask = std::function<bool(const std::string& question)>;

  SettingsDocument() = default;
  ~SettingsDocument();
  SettingsDocument(const SettingsDocument&) = delete;
  SettingsDocument& operator=(const SettingsDocument&) = delete;

  // Reads 'path' into the settings table through a new working copy, which
  // the setters write from then on. A file that cannot be read is offered
  // to be created ('ask'). False after the reason's box.
  bool Open(const std::string& path, const Ask& ask);
  // Creates "Untitled<n>.pym" in 'dir' with the header line and opens it.
  bool New(const std::string& dir);
  // The working copy in place of the file; false after the system's error
  // box, with the file and the modified flag as they were.
  bool Save();
  bool SaveAs(const std::string& path);

  // After a page wrote its values: a value the working copy could not take
  // (a full disk) is told with the system's error, and the table is read
  // back from the copy, which is what Save puts in place. False then.
  bool PageWritten();

  void SetModified() { modified_ = true; }
  void ClearModified() { modified_ = false; }
  bool modified() const { return modified_; }
  bool isOpen() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  const std::string& workingCopy() const { return working_; }
  // "QEL Config", "QEL Config - [<path>]", "QEL Config - [<path> *]".
  std::string Caption() const;

 private:
  // A fresh empty file in the temporary folder; the open one's stays until
  // an open has succeeded.
  static bool NewWorkingCopy(std::string& name);
  bool OpenInto(const std::string& path, const std::string& fresh, const Ask& ask);

  std::string path_;
  std::string working_;
  bool modified_ = false;
};

// Shows the text of the last system error (errno).
void ShowSystemError();

}  // namespace cfgtool
