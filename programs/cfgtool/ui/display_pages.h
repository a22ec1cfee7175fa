// The pages of the runtime's display: GUI (switches, texts, the console's
// font and background) and Colors (the sixteen custom colours).
#pragma once
#include <QDialog>
#include <array>

#include "display_settings.h"
#include "settings_page_dialog.h"

class QLabel;

namespace cfgtool {

class CGuiPage : public CSettingsPage {
 public:
  explicit CGuiPage(QWidget* parent);
  void OnFont();
  void OnBackground();
  const ConsoleLook& look() const { return look_; }

 protected:
  void ShowMore(bool defaults) override;
  void WriteMore() override;

 private:
  ConsoleLook look_;
};

// A control painted all over in one colour.
class ColorSwatch {
 public:
  explicit ColorSwatch(QLabel* label) : label_(label) {}
  void Set(Rgb color);
  Rgb color() const { return color_; }

 private:
  QLabel* label_;
  Rgb color_ = 0xFF0000;
};

class CColorsPage : public QDialog {
 public:
  explicit CColorsPage(QWidget* parent);
  void accept() override;
  void OnColor(int index);
  const ColorSwatch& swatch(int index) const { return swatches_[index]; }

 private:
  void Show(bool defaults);
  std::vector<ColorSwatch> swatches_;
};

// The colour dialog with the page's sixteen colours as its custom colours.
bool ChooseColor(QWidget* owner, Rgb& color);

}  // namespace cfgtool
