// The frame of every window: a document and one view of it in the MDI area.
// A document may have several windows (New Window); the last one to close
// asks what to do with a modified profile's changes.
#pragma once
#include <QMdiSubWindow>
#include <functional>
#include <memory>

#include "doc_templates.h"
#include "profile_view.h"

namespace profedit {

class CChildFrame : public QMdiSubWindow {
 public:
  CChildFrame(const CDocTemplate& docTemplate, std::shared_ptr<CVelimTextDoc> doc);
  ~CChildFrame() override;

  const CDocTemplate& Template() const { return m_template; }
  CVelimTextDoc* Document() const { return m_doc.get(); }
  const std::shared_ptr<CVelimTextDoc>& SharedDocument() const { return m_doc; }
  TextView* View() const { return m_view; }
  // The Profile window's view, null for a text window.
  CProfEditView* ProfileView() const;
  // Asked before the window closes: false keeps it open.
  void SetCloseCheck(std::function<bool()> check) { m_closeCheck = std::move(check); }
  // The document's title, and ":<number>" while the document has several
  // windows (number 0: it has one).
  void UpdateTitle(int number = 0);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  const CDocTemplate& m_template;
  std::shared_ptr<CVelimTextDoc> m_doc;
  TextView* m_view;
  std::function<bool()> m_closeCheck;
};

}  // namespace profedit
