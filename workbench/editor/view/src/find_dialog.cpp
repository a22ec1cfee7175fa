/*
 * Builds one dialog that serves as both the find and the replace form, and keeps the search state
 * that callers share. The constructor creates just the controls its form needs. Button clicks and
 * closing all pass through Send() to the onCommand callback, so the dialog itself never touches a
 * document. The handler of a command reads the text and options back through the accessors, which
 * give the controls' values at that moment.
 */
#include "editor/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace editor {

// Built on the first call and kept until the program ends; callers get a reference to the same
// object.
CSourceFindState& FindState() {
  static CSourceFindState state;
  return state;
}

// The controls are created without a parent. Installing the outermost layout at the end makes them
// children of the dialog, which then deletes them. The replace form ignores 'backward', as it has
// no direction buttons.
CSourceFindDialog::CSourceFindDialog(QWidget* parent, bool findOnly, const QString& search, const QString& replace,
                                     bool backward, bool matchCase)
    : QDialog(parent), m_findOnly(findOnly) {
  setWindowTitle(findOnly ? QStringLiteral("Find") : QStringLiteral("Replace"));
  auto* fields = new QGridLayout;
  m_search = new QLineEdit(search.left(kMaxText));
  m_search->setMaxLength(kMaxText);
  m_search->setObjectName(QStringLiteral("findWhat"));
  auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"));
  findLabel->setBuddy(m_search);
  fields->addWidget(findLabel, 0, 0);
  fields->addWidget(m_search, 0, 1);
  if (!findOnly) {
    m_replace = new QLineEdit(replace.left(kMaxText));
    m_replace->setMaxLength(kMaxText);
    m_replace->setObjectName(QStringLiteral("replaceWith"));
    auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"));
    replaceLabel->setBuddy(m_replace);
    fields->addWidget(replaceLabel, 1, 0);
    fields->addWidget(m_replace, 1, 1);
  }
  m_wholeWord = new QCheckBox(QStringLiteral("Match &whole word only"));
  m_matchCase = new QCheckBox(QStringLiteral("Match &case"));
  m_wholeWord->setObjectName(QStringLiteral("wholeWord"));
  m_matchCase->setObjectName(QStringLiteral("matchCase"));
  m_matchCase->setChecked(matchCase);
  auto* options = new QVBoxLayout;
  options->addWidget(m_wholeWord);
  options->addWidget(m_matchCase);
  auto* lower = new QHBoxLayout;
  lower->addLayout(options);
  if (findOnly) {
    auto* direction = new QGroupBox(QStringLiteral("Direction"));
    m_up = new QRadioButton(QStringLiteral("&Up"));
    auto* down = new QRadioButton(QStringLiteral("&Down"));
    m_up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    (backward ? m_up : down)->setChecked(true);
    auto* radios = new QHBoxLayout(direction);
    radios->addWidget(m_up);
    radios->addWidget(down);
    lower->addWidget(direction);
  }
  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addLayout(lower);
  left->addStretch();

  auto* buttons = new QVBoxLayout;
  m_findNext = new QPushButton(QStringLiteral("&Find Next"));
  m_findNext->setObjectName(QStringLiteral("findNext"));
  // As the default button it answers Enter pressed in a text field.
  m_findNext->setDefault(true);
  // textChanged fires only on later edits, so the first enabled state is taken from the initial
  // text here.
  m_findNext->setEnabled(!m_search->text().isEmpty());
  buttons->addWidget(m_findNext);
  connect(m_findNext, &QPushButton::clicked, this, [this] { Send(kFindNext); });
  if (!findOnly) {
    auto* replaceButton = new QPushButton(QStringLiteral("&Replace"));
    auto* replaceAll = new QPushButton(QStringLiteral("Replace &All"));
    replaceButton->setObjectName(QStringLiteral("replace"));
    replaceAll->setObjectName(QStringLiteral("replaceAll"));
    buttons->addWidget(replaceButton);
    buttons->addWidget(replaceAll);
    connect(replaceButton, &QPushButton::clicked, this, [this] { Send(kReplace); });
    connect(replaceAll, &QPushButton::clicked, this, [this] { Send(kReplaceAll); });
    connect(m_search, &QLineEdit::textChanged, replaceButton, [replaceButton, replaceAll](const QString& text) {
      replaceButton->setEnabled(!text.isEmpty());
      replaceAll->setEnabled(!text.isEmpty());
    });
    replaceButton->setEnabled(!m_search->text().isEmpty());
    replaceAll->setEnabled(!m_search->text().isEmpty());
  }
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("cancel"));
  buttons->addWidget(cancel);
  buttons->addStretch();
  // reject() ends in done(), so Cancel also sends kClosing.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_search, &QLineEdit::textChanged, m_findNext, [this](const QString& text) {
    m_findNext->setEnabled(!text.isEmpty());
  });

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addLayout(buttons);
}

QString CSourceFindDialog::SearchText() const { return m_search->text().left(kMaxText); }
// The find form has no replace field and yields an empty string.
QString CSourceFindDialog::ReplaceText() const { return m_replace ? m_replace->text().left(kMaxText) : QString(); }
// m_up is created in the find form alone, so the replace form always reports forward.
bool CSourceFindDialog::Backward() const { return m_up && m_up->isChecked(); }
bool CSourceFindDialog::MatchCase() const { return m_matchCase->isChecked(); }
bool CSourceFindDialog::WholeWord() const { return m_wholeWord->isChecked(); }

// With the old text selected, the next typed character replaces it.
void CSourceFindDialog::SelectSearchText() {
  m_search->setFocus(Qt::ShortcutFocusReason);
  m_search->selectAll();
}

void CSourceFindDialog::Send(Command command) {
  if (onCommand) onCommand(command);
}

// QDialog brings accept(), reject() and the window's close button here, so kClosing goes out
// whichever way the dialog ends. It is sent before QDialog::done() hides the dialog, while the
// fields can still be read.
void CSourceFindDialog::done(int result) {
  Send(kClosing);
  QDialog::done(result);
}

}  // namespace editor
