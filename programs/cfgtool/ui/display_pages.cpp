/*
 * Builds the GUI and Colors pages and the colour chooser they share. Both pages load their values
 * when constructed, keep edits in memory, in the console look or in the swatches, and write them
 * only on OK. Cancelling a page or one of its dialogs therefore leaves the stored settings as they
 * were. Defaults replaces the edited values in the same way, without writing.
 */
#include "display_pages.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace cfgtool {
namespace {

// Red is in the lowest byte, then green, then blue, so 0xFF0000 is pure blue and not red.
QColor ToQColor(Rgb c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
Rgb FromQColor(const QColor& c) { return ColorOf(c.red(), c.green(), c.blue()); }

QPushButton* Button(QWidget* parent, const QString& text, int id) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  return b;
}

// Qt's font dialog has no colour: a "Color" swatch button joins its
// effects, and the colour dialog behind it sets 'color'.
void AddColorChoice(QFontDialog& chooser, Rgb& color) {
  auto* button = new QPushButton(&chooser);
  button->setObjectName("FontColor");
  button->setMinimumWidth(64);
  // Holds the colour by reference, as does the click handler, so the caller's variable must live
  // as long as the button can be clicked.
  auto paint = [button, &color] {
    button->setStyleSheet(QString("background-color: %1;").arg(ToQColor(color).name()));
  };
  paint();
  QObject::connect(button, &QPushButton::clicked, &chooser, [&chooser, &color, paint] {
    if (ChooseColor(&chooser, color)) paint();
  });
  auto* row = new QHBoxLayout;
  auto* label = new QLabel("&Color:", &chooser);
  label->setBuddy(button);
  row->addWidget(label);
  row->addWidget(button);
  row->addStretch();
  // The group is recognised by its title without the mnemonic mark, so "&Effects" matches. If no
  // such group is found, for instance under a translated title, the row goes below the dialog's
  // own grid, across all columns.
  QGroupBox* effects = nullptr;
  for (QGroupBox* group : chooser.findChildren<QGroupBox*>())
    if (group->layout() && group->title().remove('&') == "Effects") effects = group;
  if (auto* column = effects ? qobject_cast<QBoxLayout*>(effects->layout()) : nullptr)
    column->addLayout(row);
  else if (auto* grid = qobject_cast<QGridLayout*>(chooser.layout()))
    grid->addLayout(row, grid->rowCount(), 0, 1, -1);
}

}  // namespace

// On Cancel it returns false and leaves the caller's colour untouched, so a live value can be
// passed in directly.
bool ChooseColor(QWidget* owner, Rgb& color) {
  QColorDialog chooser(ToQColor(color), owner);
  chooser.setObjectName("ColorDialog");
  chooser.setOption(QColorDialog::DontUseNativeDialog);
  if (chooser.exec() != QDialog::Accepted) return false;
  color = FromQColor(chooser.selectedColor());
  return true;
}

// GUI ------------------------------------------------------------------

CGuiPage::CGuiPage(QWidget* parent) : CSettingsPage(parent, GuiPage()) {
  auto* row = new QHBoxLayout;
  auto* font = Button(this, "QEL Box &Font...", 1104);
  auto* color = Button(this, "QEL Bo&x Color...", 1103);
  row->addWidget(font);
  row->addWidget(color);
  row->addStretch();
  extras()->addLayout(row);
  connect(font, &QPushButton::clicked, this, [this] { OnFont(); });
  connect(color, &QPushButton::clicked, this, [this] { OnBackground(); });
  // A virtual call made in the base constructor cannot reach this class's override, so the look is
  // first loaded here.
  ShowMore(false);
}

// Replaces the whole look, including font and background choices not yet written.
void CGuiPage::ShowMore(bool defaults) { look_ = ReadConsoleLook(defaults); }

void CGuiPage::WriteMore() { WriteConsoleLook(look_); }

void CGuiPage::OnFont() {
  QFont initial(QString::fromStdString(look_.face));
  // A size or weight of zero or less counts as not set and leaves Qt's default. Larger weights are
  // limited to the range QFont accepts: 1200 becomes 1000.
  if (look_.pointSize > 0) initial.setPointSize(look_.pointSize);
  if (look_.weight > 0) initial.setWeight(static_cast<QFont::Weight>(std::clamp(look_.weight, 1, 1000)));
  initial.setItalic(look_.italic);
  QFontDialog chooser(initial, this);
  chooser.setObjectName("FontDialog");
  chooser.setOption(QFontDialog::DontUseNativeDialog);
  // The dialog edits a copy, so a colour picked in it is dropped together with the font when the
  // font dialog is cancelled.
  Rgb color = look_.fontColor;
  AddColorChoice(chooser, color);
  if (chooser.exec() != QDialog::Accepted) return;
  QFont chosen = chooser.selectedFont();
  look_.face = chosen.family().toStdString();
  look_.italic = chosen.italic();
  look_.pointSize = WholePoints(chosen.pointSizeF());
  look_.weight = chosen.weight();
  look_.fontColor = color;
}

// The result can be ignored: the background changes only if the dialog was accepted, and WriteMore
// stores it later.
void CGuiPage::OnBackground() { ChooseColor(this, look_.background); }

// Colors ---------------------------------------------------------------

void ColorSwatch::Set(Rgb color) {
  // The value is kept beside the style sheet, so reading a swatch never means parsing its style.
  color_ = color;
  label_->setStyleSheet(QString("background-color: %1;").arg(ToQColor(color).name()));
}

CColorsPage::CColorsPage(QWidget* parent) : QDialog(parent) {
  setObjectName("150");
  setWindowTitle("Set Custom Colors");
  auto* group = new QGroupBox("Colors", this);
  auto* grid = new QGridLayout(group);
  // Four buttons to a row, each followed by its swatch. For k = 5 the button reads "6", is named
  // 1075 and sits in row 1, column 2; its swatch is named 1116 and sits in column 3.
  for (int k = 0; k < 16; ++k) {
    auto* button = Button(group, QString::number(k + 1), 1070 + k);
    auto* swatch = new QLabel(group);
    swatch->setObjectName(QString::number(1111 + k));
    swatch->setMinimumSize(32, 20);
    grid->addWidget(button, k / 4, (k % 4) * 2);
    grid->addWidget(swatch, k / 4, (k % 4) * 2 + 1);
    // The entry only points to the label, which belongs to the group box. Its position in the
    // vector is the colour's index.
    swatches_.emplace_back(swatch);
    connect(button, &QPushButton::clicked, this, [this, k] { OnColor(k); });
  }
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = Button(this, "&OK", 1);
  auto* cancel = Button(this, "&Cancel", 2);
  auto* defaults = Button(this, "&Defaults", 3);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(defaults, &QPushButton::clicked, this, [this] { Show(true); });
  for (QPushButton* b : {ok, cancel, defaults}) row->addWidget(b);
  auto* all = new QVBoxLayout(this);
  all->addWidget(group);
  all->addLayout(row);
  // Comes after the loop because Show indexes all sixteen swatches.
  Show(false);
}

void CColorsPage::Show(bool defaults) {
  CustomColors colors = ReadCustomColors(defaults);
  for (int i = 0; i < 16; ++i) swatches_[i].Set(colors[i]);
}

void CColorsPage::OnColor(int index) {
  // Qt's custom colours are shared by the whole process, so they are filled from the swatches
  // before each use. Changes made to them inside the dialog are not read back; only the chosen
  // colour reaches the clicked swatch.
  for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ToQColor(swatches_[i].color()));
  Rgb color = swatches_[index].color();
  if (ChooseColor(this, color)) swatches_[index].Set(color);
}

// Writes all sixteen colours, changed or not, before the dialog closes.
void CColorsPage::accept() {
  CustomColors colors{};
  for (int i = 0; i < 16; ++i) colors[i] = swatches_[i].color();
  WriteCustomColors(colors);
  QDialog::accept();
}

}  // namespace cfgtool
