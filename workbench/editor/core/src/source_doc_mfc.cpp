/*
 * Ties a source document to its views and to the user. Opening and saving go through the base
 * document's Load and Save, and exceptions or error codes from them are turned into message boxes
 * and a plain true or false. During an 8-bit load the base calls back into ConfirmLongLines for
 * consent to wrap. The path and title change only after a load that left usable text.
 */
#include "editor/source_doc_mfc.h"

#include <algorithm>

#include "editor/editor_messages.h"
#include "platform/debug.h"
#include "platform/path.h"

namespace editor {

// Adding a view twice has no effect, so it is not updated twice for one change.
template <class Char>
void CSourceDocMfc<Char>::AddView(CSourceDocObserver* view) {
  if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

template <class Char>
void CSourceDocMfc<Char>::RemoveView(CSourceDocObserver* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

// Skips the sender. Indexing rather than iterators keeps the loop valid if a view is added during
// an update.
template <class Char>
void CSourceDocMfc<Char>::UpdateAllViews(CSourceDocObserver* sender, int hint, const CSourceUpdate* update) {
  for (std::size_t i = 0; i < m_views.size(); ++i)
    if (m_views[i] != sender) m_views[i]->OnDocUpdate(sender, hint, update);
}

template <class Char>
bool CSourceDocMfc<Char>::ConfirmLongLines() {
  return ShowMessage("The file contains a line which exceeds the maximum allowable length. This line (and all other "
                     "long lines) will be wrapped onto following lines.",
                     MB_ICONINFORMATION | MB_OKCANCEL) == IDOK;
}

template <class Char>
bool CSourceDocMfc<Char>::OnOpenDocument(const std::string& path) {
  bool ok = false;
  try {
    ok = this->Load(path);
  } catch (const CSourceException& e) {
    ShowMessage(e.what(), MB_OK);
    return false;
  }
  // Wrapped lines make Load return false, but the text is there and the user agreed to it.
  if (ok || this->m_nError == kErrLongLinesWrapped) {
    SetPathName(path);
    return true;
  }
  // Refusing the long lines was the user's own choice; other failures are told.
  if (this->m_nError != kErrLongLinesRefused)
    ShowMessage(ErrorText(kCmdEdit, this->m_nError, kViewErrNone, this->m_nMaxLineLen, 0, sizeof(Char) == 1),
                MB_OK | MB_ICONERROR);
  return false;
}

template <class Char>
bool CSourceDocMfc<Char>::OnSaveDocument(const std::string& path) {
  bool ok = false;
  try {
    ok = this->Save(path);
  } catch (const CSourceException& e) {
    ShowMessage(e.what(), MB_OK);
    return false;
  }
  // Reached by the 16-bit document, whose Save returns false; the 8-bit one throws instead.
  if (!ok) ShowMessage(CSrcFileException().what(), MB_OK);
  return ok;
}

template <class Char>
void CSourceDocMfc<Char>::SetPathName(const std::string& path) {
  m_strPathName = path;
  m_strTitle = plat::BaseName(path);
}

template class CSourceDocMfc<char16_t>;
template class CSourceDocMfc<char>;

}  // namespace editor
