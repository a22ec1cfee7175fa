// The phone's logic without windows: its settings in the registry, the line
// state the control's events leave, window placement and the choice of mode.
#include <gtest/gtest.h>

#include "phone_settings.h"
#include "phone_state.h"
#include "platform/registry.h"
#include "registry_dir.h"
#include "run_mode.h"
#include "screen_place.h"

namespace {

// Each settings test builds RegistryDir first: its constructor points QEL_WINDIR at a new, empty
// folder, so nothing stored earlier can be read, and its destructor restores the variable and
// removes the folder.
TEST(PhoneSettings, FirstStartGivesTheDefaults) {
  RegistryDir dir;
  const PhoneSettings s = LoadPhoneSettings();
  EXPECT_FALSE(s.bShrink);
  EXPECT_TRUE(s.bAlwaysOnTop);
  EXPECT_EQ(s.xWin, -1);
  EXPECT_EQ(s.yWin, -1);
  EXPECT_EQ(s.ANI, "");
  EXPECT_EQ(s.DNIS, "");
  EXPECT_EQ(s.CallerName, "");
}

// Comparing whole structs covers every field of the round trip. The -40 matters because positions
// are stored as unsigned DWORDs, so a negative one has to come back signed.
TEST(PhoneSettings, TheSevenValuesPersist) {
  RegistryDir dir;
  const PhoneSettings saved{true, false, 120, -40, "5551234", "800", "Alice Example"};
  ASSERT_TRUE(SavePhoneSettings(saved));
  EXPECT_EQ(LoadPhoneSettings(), saved);
  DWORD shrink = 0;
  // Reading the raw values pins their names and types. A misspelt name used by both save and load
  // would still pass the comparison above.
  ASSERT_TRUE(plat::RegGetDword(HKEY_CURRENT_USER, kPhoneSettingsKey, "bShrink", shrink));
  EXPECT_EQ(shrink, 1u);
  std::string name;
  ASSERT_TRUE(plat::RegGetString(HKEY_CURRENT_USER, kPhoneSettingsKey, "CallerName", name));
  EXPECT_EQ(name, "Alice Example");

  // Without a readable placement the stored position stays.
  PhoneSettings moved = saved;
  // The second argument, false, keeps the position out of the save: 999 is not written, and the
  // load still gives 120 and -40 from the first save.
  moved.xWin = moved.yWin = 999;
  ASSERT_TRUE(SavePhoneSettings(moved, false));
  EXPECT_EQ(LoadPhoneSettings().xWin, 120);
  EXPECT_EQ(LoadPhoneSettings().yWin, -40);
}

// Values are not converted between types. The text "0" would turn bAlwaysOnTop off if it were
// parsed, so a result of true shows the default was taken. yWin has the right type and keeps its
// 200 although its neighbours are bad.
TEST(PhoneSettings, AValueOfTheWrongTypeTakesItsDefault) {
  RegistryDir dir;
  ASSERT_TRUE(plat::RegSetString(HKEY_CURRENT_USER, kPhoneSettingsKey, "bAlwaysOnTop", "0"));
  ASSERT_TRUE(plat::RegSetString(HKEY_CURRENT_USER, kPhoneSettingsKey, "xWin", "300"));
  ASSERT_TRUE(plat::RegSetDword(HKEY_CURRENT_USER, kPhoneSettingsKey, "yWin", 200));
  ASSERT_TRUE(plat::RegSetDword(HKEY_CURRENT_USER, kPhoneSettingsKey, "ANI", 5551234));
  HKEY key = nullptr;
  // RegOpenKeyEx opens only a key that exists, so this has to follow the writes above, which
  // create it in the new folder.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kPhoneSettingsKey, 0, KEY_ALL_ACCESS, &key), 0);
  const BYTE bytes[] = {1, 2, 3};
  ASSERT_EQ(RegSetValueEx(key, "DNIS", 0, REG_BINARY, bytes, sizeof bytes), 0);
  RegCloseKey(key);
  const PhoneSettings s = LoadPhoneSettings();
  EXPECT_TRUE(s.bAlwaysOnTop);
  EXPECT_EQ(s.xWin, -1);
  EXPECT_EQ(s.yWin, 200);
  EXPECT_EQ(s.ANI, "");
  EXPECT_EQ(s.DNIS, "");
}

// The limit counts characters, not bytes. Each accented letter takes two bytes in UTF-8, so 300 of
// them are 600 bytes and the 255 that are kept are 510.
TEST(PhoneSettings, TextsAreCutTo255Characters) {
  RegistryDir dir;
  std::string accents;
  for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";   // é
  ASSERT_TRUE(plat::RegSetString(HKEY_CURRENT_USER, kPhoneSettingsKey, "ANI", std::string(300, '5')));
  ASSERT_TRUE(plat::RegSetString(HKEY_CURRENT_USER, kPhoneSettingsKey, "CallerName", accents));
  PhoneSettings s = LoadPhoneSettings();
  EXPECT_EQ(s.ANI, std::string(255, '5'));
  EXPECT_EQ(s.CallerName, accents.substr(0, 510));

  // Saving cuts as well. The raw value is read here because a load would cut the text itself and
  // hide a missing cut on save.
  s.DNIS = std::string(256, '8');
  ASSERT_TRUE(SavePhoneSettings(s));
  std::string stored;
  ASSERT_TRUE(plat::RegGetString(HKEY_CURRENT_USER, kPhoneSettingsKey, "DNIS", stored));
  EXPECT_EQ(stored, std::string(255, '8'));
  EXPECT_EQ(CutText("abc", 255), "abc");
  // Two characters, but three bytes: the cut must not fall inside the two-byte letter.
  EXPECT_EQ(CutText("a\xC3\xA9z", 2), "a\xC3\xA9");
}

// Each line state with what the phone offers in it.
TEST(PhoneState, TheEventsSetTheButtons) {
  // The rows run in order on one PhoneState, so each expects what the events before it left
  // behind. In every row exactly one of the two buttons has its first flag set, so Ring and Hang
  // Up take turns.
  struct Step {
    const char* event;
    void (PhoneState::*apply)();
    HookState hook;
    ButtonState ring, hangUp;
    bool keypad;
  } steps[] = {
      {"start", nullptr, HookState::NotRunning, {true, false}, {false, false}, false},
      {"AppStart", &PhoneState::AppStart, HookState::OnHook, {true, true}, {false, true}, false},
      {"OffHook", &PhoneState::OffHook, HookState::OffHook, {false, true}, {true, true}, true},
      {"OnHook", &PhoneState::OnHook, HookState::OnHook, {true, true}, {false, true}, false},
      {"OffHook again", &PhoneState::OffHook, HookState::OffHook, {false, true}, {true, true}, true},
      {"OnHook at the end", &PhoneState::OnHook, HookState::OnHook, {true, true}, {false, true}, false},
      {"AppStop", &PhoneState::AppStop, HookState::NotRunning, {true, false}, {false, false}, false},
  };
  PhoneState state;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.event);
    // The first row has no event and checks the state as constructed.
    if (s.apply) (state.*s.apply)();
    EXPECT_EQ(state.hook(), s.hook);
    EXPECT_EQ(state.ring(), s.ring);
    EXPECT_EQ(state.hangUp(), s.hangUp);
    EXPECT_EQ(state.keypadEnabled(), s.keypad);
  }
  // A phone that has collected nothing shows a placeholder text, while ClearDigits leaves a really
  // empty one.
  EXPECT_EQ(state.digits(), "<empty>");
  state.DigBufChanged("42#");
  EXPECT_EQ(state.digits(), "42#");
  state.ClearDigits();
  EXPECT_EQ(state.digits(), "");
}

// Small and active must both hold for the second icon: off hook gives 103 in three combinations
// and 105 only in the fourth. The other states follow suit, 102 becoming 106 and 104 becoming 107.
TEST(PhoneState, TheSmallActiveWindowShowsTheSecondIcon) {
  struct Case {
    HookState state;
    bool small, active;
    int icon;
  } cases[] = {
      {HookState::OffHook, false, false, 103}, {HookState::OffHook, false, true, 103},
      {HookState::OffHook, true, false, 103},  {HookState::OffHook, true, true, 105},
      {HookState::NotRunning, true, true, 106}, {HookState::NotRunning, false, true, 102},
      {HookState::OnHook, true, true, 107},    {HookState::OnHook, true, false, 104},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HookIcon(c.state, c.small, c.active), c.icon)
        << static_cast<int>(c.state) << " small " << c.small << " active " << c.active;
}

// The window is 160 by 320. A position that leaves enough of it visible is kept, even -1, -1 or
// one on the second screen; otherwise it is clamped into the first screen of the list. For 1500,
// 900 the second screen ends at y 768, so x drops to 1280 - 160 = 1120 and y to 1024 - 320 = 704.
// An axis already in range stays, as y 300 does.
TEST(PlaceOnScreen, APositionOffEveryScreenIsMovedBack) {
  const std::vector<ScreenRect> screens{{0, 0, 1280, 1024}, {1280, 0, 1024, 768}};
  struct Case {
    const char* what;
    int x, y;
    int wantX, wantY;
  } cases[] = {
      {"first start", -1, -1, -1, -1},
      {"inside the primary", 100, 200, 100, 200},
      {"on the second screen", 1500, 300, 1500, 300},
      {"right of everything", 5000, 300, 1280 - 160, 300},
      {"above and left", -900, -700, 0, 0},
      {"below the shorter second screen", 1500, 900, 1280 - 160, 1024 - 320},
      {"only a sliver left on screen", 1270, 1010, 1270 - 150, 1024 - 320},
  };
  for (const Case& c : cases) {
    ScreenRect r = PlaceOnScreen(c.x, c.y, 160, 320, screens);
    EXPECT_EQ(r.x, c.wantX) << c.what;
    EXPECT_EQ(r.y, c.wantY) << c.what;
  }
  // An empty list gives nothing to clamp against, so even 9000 comes back unchanged.
  EXPECT_EQ(PlaceOnScreen(9000, 9000, 160, 320, {}).x, 9000) << "no screens known: left as it is";
}

// Only the first row, with no arguments, no command input and a display, gives the dialog. Each
// other row breaks at least one of these conditions and falls back to the console.
TEST(RunMode, TheDialogOnlyWithoutCommandsAndWithADisplay) {
  struct Case {
    StartFacts facts;
    PhoneMode mode;
  } cases[] = {
      {{false, false, true}, PhoneMode::Dialog},
      {{true, false, true}, PhoneMode::Console},
      {{false, true, true}, PhoneMode::Console},
      {{false, false, false}, PhoneMode::Console},
      {{true, true, false}, PhoneMode::Console},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseMode(c.facts), c.mode)
        << c.facts.arguments << c.facts.commandInput << c.facts.display;
}

}  // namespace
