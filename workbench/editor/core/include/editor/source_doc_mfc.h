// The document as the application sees it: the views it notifies, the
// modified flag, its path and title, and open and save with the user's
// messages.
#pragma once
#include <string>
#include <vector>

#include "editor/source_doc.h"

namespace editor {

template <class Char>
class CSourceDocMfc : public CSourceDoc<Char> {
 public:
  void AddView(CSourceDocObserver* view);
  void RemoveView(CSourceDocObserver* view);
  // Every view but the sender.
  void UpdateAllViews(CSourceDocObserver* sender, int hint, const CSourceUpdate* update) override;
  bool IsModified() const override { return m_bModified; }
  void SetModified(bool modified) override { m_bModified = modified; }
  // Asks whether over-long lines may be wrapped (OK and Cancel).
  bool ConfirmLongLines() override;

  void DeleteContents() { this->Clear(); }
  // Loads the file; a failure is shown to the user. An 8-bit load that
  // wrapped long lines still opens.
  virtual bool OnOpenDocument(const std::string& path);
  // Saves to the file; a failure is shown to the user and leaves the file
  // and the modified flag as they were.
  virtual bool OnSaveDocument(const std::string& path);

  const std::string& GetPathName() const { return m_strPathName; }
  // Also makes the file's name the title.
  void SetPathName(const std::string& path);
  const std::string& GetTitle() const { return m_strTitle; }
  void SetTitle(const std::string& title) { m_strTitle = title; }

 private:
  std::vector<CSourceDocObserver*> m_views;
  bool m_bModified = false;
  std::string m_strPathName;
  std::string m_strTitle;
};

extern template class CSourceDocMfc<char16_t>;
extern template class CSourceDocMfc<char>;

}  // namespace editor
