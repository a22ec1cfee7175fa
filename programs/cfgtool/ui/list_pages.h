// The pages that edit numbered keys as lists: Constants, RLLs, KLs and
// Directories. Each shows its keys' values, Defaults refills the lists from
// the built-in defaults, OK empties the keys and writes the lists in order.
#pragma once
#include <QDialog>
#include <string>
#include <vector>

#include "numbered_list.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace cfgtool {

// A list box showing 'entries', with the Remove button it enables.
struct EditableList {
  QListWidget* box = nullptr;
  QPushButton* remove = nullptr;
  std::vector<std::string> entries;
  void Show();
};

class CConstantsPage : public QDialog {
 public:
  explicit CConstantsPage(QWidget* parent);
  void accept() override;
  void OnSet();

 private:
  void OnSelect();
  EditableList list_;
  QLineEdit* name_;
  QLineEdit* value_;
};

// What tells the RLLs and KLs pages apart.
struct LibraryPageKind {
  const char* objectName;
  const char* caption;
  const char* group;
  int listId;
  NumberedKeys keys;
  const char* filter;
  const char* full;
  const char* listed;
  bool withOptions;  // RLLs: LoadEarly and MaxArgvLength
};

class CLibraryPage : public QDialog {
 public:
  CLibraryPage(QWidget* parent, const LibraryPageKind& kind);
  void accept() override;
  // Adds a chosen library file, as New does after its file dialog.
  void AddLibrary(const std::string& path);

 private:
  void OnNew();
  void Show(bool defaults);
  const LibraryPageKind& kind_;
  EditableList list_;
  QCheckBox* loadEarly_ = nullptr;
  QLineEdit* maxArgv_ = nullptr;
};

class CDirectoriesPage : public QDialog {
 public:
  explicit CDirectoriesPage(QWidget* parent);
  void accept() override;

 private:
  struct DirList {
    EditableList list;
    QLineEdit* edit = nullptr;
    NumberedKeys keys;
    const char* full;
  };
  void Add(DirList& d);
  DirList include_, function_;
};

const LibraryPageKind& RllsPage();
const LibraryPageKind& KlsPage();

}  // namespace cfgtool
