// The frame of every window: one document and its view in the MDI area.
// Closing a modified Profile window asks what to do with the changes.
#pragma once
#include <QMdiSubWindow>
#include <functional>
#include <memory>

#include "doc_templates.h"
#include "profile_view.h"

namespace profedit {

class CChildFrame : public QMdiSubWindow {
 public:
  CChildFrame(const CDocTemplate& docTemplate, std::unique_ptr<CVelimTextDoc> doc);
  ~CChildFrame() override;

  const CDocTemplate& Template() const { return m_template; }
  CVelimTextDoc* Document() const { return m_doc.get(); }
  TextView* View() const { return m_view; }
  // The Profile window's view, null for a text window.
  CProfEditView* ProfileView() const;
  // Asked before a modified profile window closes: false keeps it open.
  void SetCloseCheck(std::function<bool()> check) { m_closeCheck = std::move(check); }
  void UpdateTitle();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  const CDocTemplate& m_template;
  std::unique_ptr<CVelimTextDoc> m_doc;
  TextView* m_view;
  std::function<bool()> m_closeCheck;
};

}  // namespace profedit
