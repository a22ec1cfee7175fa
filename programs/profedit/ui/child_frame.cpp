/*
 * Joins one document and one view in an MDI window. The template makes the view over the shared
 * document, the frame is deleted once closed, and a close request first goes through the check set
 * from outside.
 */
#include "child_frame.h"

#include <QCloseEvent>

namespace profedit {

CChildFrame::CChildFrame(const CDocTemplate& docTemplate, std::shared_ptr<CVelimTextDoc> doc)
    : m_template(docTemplate), m_doc(std::move(doc)), m_view(docTemplate.makeView(nullptr, m_doc.get())) {
  setWidget(m_view);
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 420);
}

CChildFrame::~CChildFrame() {
  // The view leaves the document before the document goes.
  delete widget();
}

// The cast holds because the Profile template's makeView creates a CProfEditView.
CProfEditView* CChildFrame::ProfileView() const {
  return m_template.kind == TemplateKind::Profile ? static_cast<CProfEditView*>(m_view) : nullptr;
}

void CChildFrame::UpdateTitle(int number) {
  QString title = QString::fromLocal8Bit(m_doc->GetTitle());
  setWindowTitle(number > 0 ? title + ":" + QString::number(number) : title);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  if (m_closeCheck && !m_closeCheck()) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

}  // namespace profedit
