#include "display_settings.h"

#include "settings/settings.h"

namespace cfgtool {
namespace {

namespace r = setting_row;
using K = ControlKind;

int Int(int row, bool defaults) { return defaults ? setting_default_int(row) : setting_int(row); }

int Red(Rgb c) { return static_cast<int>(c & 0xFF); }
int Green(Rgb c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(Rgb c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr ControlDef kGui[] = {
    {K::CheckBool, 1089, "Ani&mate tray icon", r::TrayIcon_Animate},
    {K::CheckBool, 1090, "Con&firm O&K to stop", r::GUI_ConfirmStop},
    {K::CheckBool, 1094, "&Enable dialogs", r::GUI_EnableDialogs},
    {K::CheckBool, 1091, "Stop &if no tasks", r::GUI_StopIfNoTasks},
    {K::CheckBool, 1087, "&Show control panel", r::GUI_ShowCtlPanel},
    {K::CheckBool, 1088, "S&how tray icon", r::TrayIcon_Show},
    {K::EditString, 1086, "About &Box text", r::GUI_AboutBoxText},
    {K::EditString, 1092, "Control panel &title", r::GUI_CtlPanelTitle},
    {K::EditString, 1093, "&Tray tooltip", r::TrayIcon_Tooltip},
    {K::CheckBool, 1097, "&Enable Ctrl-Break", r::PymBox_EnableCtrlBreak},
    {K::CheckBool, 1096, "Show current &time", r::PymBox_ShowTime},
    {K::CheckBool, 1098, "Show &QELBox", r::PymBox_Show},
};

constexpr PageDef kGuiPage{
    "GUI", 146, "User Interface",
    "Lets you control how the QEL run-time engine appears, including the tray icon, QEL Display, and Control Panel.",
    kGui};

}  // namespace

Rgb ColorOf(int red, int green, int blue) {
  return static_cast<Rgb>(red & 0xFF) | static_cast<Rgb>(green & 0xFF) << 8 | static_cast<Rgb>(blue & 0xFF) << 16;
}

int WholePoints(double pointSize) { return static_cast<int>(pointSize * 10) / 10; }

ConsoleLook ReadConsoleLook(bool defaults) {
  ConsoleLook look;
  look.face = defaults ? setting_default_string(r::PymBox_Font) : setting_string(r::PymBox_Font);
  look.italic = defaults ? setting_default_bool(r::PymBox_FontItalic) : setting_bool(r::PymBox_FontItalic);
  look.pointSize = Int(r::PymBox_FontSize, defaults);
  look.weight = Int(r::PymBox_FontWeight, defaults);
  look.fontColor = ColorOf(Int(r::PymBox_FontRed, defaults), Int(r::PymBox_FontGreen, defaults),
                           Int(r::PymBox_FontBlue, defaults));
  look.background =
      ColorOf(Int(r::PymBox_BkRed, defaults), Int(r::PymBox_BkGreen, defaults), Int(r::PymBox_BkBlue, defaults));
  return look;
}

bool WriteConsoleLook(const ConsoleLook& look) {
  bool ok = setting_set_string(r::PymBox_Font, look.face);
  ok = setting_set_bool(r::PymBox_FontItalic, look.italic) && ok;
  ok = setting_set_int(r::PymBox_FontSize, look.pointSize) && ok;
  ok = setting_set_int(r::PymBox_FontWeight, look.weight) && ok;
  ok = setting_set_int(r::PymBox_FontRed, Red(look.fontColor)) && ok;
  ok = setting_set_int(r::PymBox_FontGreen, Green(look.fontColor)) && ok;
  ok = setting_set_int(r::PymBox_FontBlue, Blue(look.fontColor)) && ok;
  ok = setting_set_int(r::PymBox_BkRed, Red(look.background)) && ok;
  ok = setting_set_int(r::PymBox_BkGreen, Green(look.background)) && ok;
  ok = setting_set_int(r::PymBox_BkBlue, Blue(look.background)) && ok;
  return ok;
}

const PageDef& GuiPage() { return kGuiPage; }

CustomColors ReadCustomColors(bool defaults) {
  CustomColors colors{};
  for (int i = 0; i < 16; ++i) colors[i] = static_cast<Rgb>(Int(r::Colors_Custom0 + i, defaults));
  return colors;
}

bool WriteCustomColors(const CustomColors& colors) {
  bool ok = true;
  for (int i = 0; i < 16; ++i) ok = setting_set_int(r::Colors_Custom0 + i, static_cast<int>(colors[i])) && ok;
  return ok;
}

}  // namespace cfgtool
