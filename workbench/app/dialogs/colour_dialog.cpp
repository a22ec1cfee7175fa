/*
 * Lets the user pick a foreground and a background for each text category. The edits live in one
 * ColourChoice: the list handlers change it, ShowCategory copies its state back into the controls,
 * and the preview paints straight from it. Colours leave the dialog only through the apply_
 * callback, run by the Apply button and by OK. Cancel just closes, so colours handed over by an
 * earlier Apply are not taken back.
 */
#include "colour_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

#include "help.h"
#include "wbshell/installation.h"

namespace wb {
namespace {

// Item data of the background list's Default row, kept apart from the named colours, whose data
// are their indices from 0 up.
constexpr int kDefaultData = -1;

QIcon Swatch(ColorRef colour) {
  QPixmap pixmap(16, 12);
  pixmap.fill(ToQColor(colour));
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  // A one-pixel pen outlines one pixel more than the given size, so 15 by 11 frames the whole 16
  // by 12 pixmap.
  p.drawRect(0, 0, 15, 11);
  return QIcon(pixmap);
}

// The preview: the category's sample in its colours and the editor font.
class Preview : public QWidget {
 public:
  explicit Preview(const ColourChoice& choice) : choice_(choice) {
    setObjectName("preview");
    setMinimumSize(260, 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(choice_.current().back));
    p.setPen(ToQColor(choice_.current().fore));
    p.setFont(QFont("Courier New", 10));
    p.drawText(rect().adjusted(6, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, choice_.sample());
    p.setPen(Qt::black);
    // Shrunk by one pixel for the outline, or the right and bottom edges would fall outside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  // Refers to the dialog's own choice_, not a copy, so after a change update() is enough to show
  // the new colours.
  const ColourChoice& choice_;
};

}  // namespace

QColor ToQColor(ColorRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
ColorRef FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }
// A default-constructed QPalette holds the application's palette, so the result follows the
// palette in use at the time of the call.
ColorRef WindowColour() { return FromQColor(QPalette().color(QPalette::Base)); }

CTextColorDlg::CTextColorDlg(QWidget* parent, const TextColors& colours, ApplyFn apply)
    : QDialog(parent), choice_(colours, WindowColour()), apply_(std::move(apply)) {
  setWindowTitle("Text Colors");
  setObjectName("textColors");
  // The handlers call custom_ at the moment the custom entry is picked, so a chooser set later
  // replaces this one. A cancelled dialog gives nullopt.
  custom_ = [this](ColorRef start) -> std::optional<ColorRef> {
    QColorDialog dialog(ToQColor(start), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return FromQColor(dialog.selectedColor());
  };
  categories_ = new QListWidget;
  categories_->setObjectName("categories");
  for (const ColourCategory& c : kCategories) categories_->addItem(c.name);
  fore_ = new QComboBox;
  fore_->setObjectName("foreground");
  back_ = new QComboBox;
  back_->setObjectName("background");
  // Default takes row 0, which puts each named colour one row lower than in the foreground list:
  // index 3 is row 3 there and row 4 here.
  back_->addItem(Swatch(choice_.windowColour()), "Default", kDefaultData);
  for (int i = 0; i < kNamedColours; ++i) {
    fore_->addItem(Swatch(kColourNames[i].value), kColourNames[i].name, i);
    back_->addItem(Swatch(kColourNames[i].value), kColourNames[i].name, i);
  }
  foreLabel_ = new QLabel("&Foreground Color");
  foreLabel_->setBuddy(fore_);
  auto* backLabel = new QLabel("&Background Color");
  backLabel->setBuddy(back_);
  preview_ = new Preview(choice_);
  applyButton_ = new QPushButton("&Apply");
  applyButton_->setObjectName("apply");
  auto* defaults = new QPushButton("&Defaults");
  defaults->setObjectName("defaults");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help);
  buttons->addButton(applyButton_, QDialogButtonBox::ApplyRole);
  buttons->addButton(defaults, QDialogButtonBox::ResetRole);

  auto* group = new QGroupBox("Category");
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(categories_);
  auto* grid = new QGridLayout(this);
  grid->addWidget(group, 0, 0, 5, 1);
  grid->addWidget(foreLabel_, 0, 1);
  grid->addWidget(fore_, 1, 1);
  grid->addWidget(backLabel, 2, 1);
  grid->addWidget(back_, 3, 1);
  grid->addWidget(preview_, 4, 1);
  grid->addWidget(buttons, 5, 0, 1, 2);

  connect(categories_, &QListWidget::currentRowChanged, this, [this](int row) {
    choice_.SelectCategory(row);
    ShowCategory();
  });
  // The activated signal comes from the user's choice and not from setCurrentIndex, so
  // ShowCategory can set the lists without changing the choice. Rows other than the custom one
  // pass nullopt and open no chooser.
  connect(fore_, &QComboBox::activated, this, [this](int position) {
    choice_.ChooseForeground(position, position == kCustomColour ? custom_(choice_.current().fore) : std::nullopt);
    applyButton_->setEnabled(choice_.applyEnabled());
    preview_->update();
  });
  connect(back_, &QComboBox::activated, this, [this](int position) {
    // Takes off the Default row to get back to the colour index; ChooseBackground still receives
    // the unshifted row.
    bool custom = position - 1 == kCustomColour;
    choice_.ChooseBackground(position, custom ? custom_(choice_.current().back) : std::nullopt);
    applyButton_->setEnabled(choice_.applyEnabled());
    preview_->update();
  });
  connect(applyButton_, &QPushButton::clicked, this, &CTextColorDlg::Apply);
  connect(defaults, &QPushButton::clicked, this, [this] {
    choice_.Defaults();
    // Switched on without asking choice_. The defaults reach the callback only with Apply or OK.
    applyButton_->setEnabled(true);
    ShowCategory();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &CTextColorDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowHelp(kHelpTextColors); });

  applyButton_->setEnabled(false);
  // Has to follow the connections: going from no row to row 0 emits currentRowChanged, whose
  // handler fills the colour lists for the first category.
  categories_->setCurrentRow(0);
}

// Brings the controls in line with choice_ after a new category or Defaults. The foreground list
// and its label disappear together when the category offers no foreground.
void CTextColorDlg::ShowCategory() {
  foreLabel_->setVisible(choice_.foregroundShown());
  fore_->setVisible(choice_.foregroundShown());
  fore_->setCurrentIndex(choice_.foregroundPosition());
  back_->setItemIcon(0, Swatch(choice_.windowColour()));
  back_->setCurrentIndex(choice_.backgroundPosition());
  preview_->update();
}

// Fills a fresh TextColors from choice_ and hands it to the callback, if one was given. The button
// then stays grey until the next change.
void CTextColorDlg::Apply() {
  TextColors out;
  choice_.Apply(out);
  if (apply_) apply_(out);
  applyButton_->setEnabled(false);
}

// OK applies even while the Apply button is grey, so the callback can run again with the same
// colours.
void CTextColorDlg::accept() {
  Apply();
  QDialog::accept();
}

}  // namespace wb
