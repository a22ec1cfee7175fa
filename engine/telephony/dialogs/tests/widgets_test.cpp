// The dialogs on the offscreen platform: the resource list of each type,
// reset of a scripts' device, the media commands dialog driving the
// simulated media device (its state changes reaching the dialog through the
// message queue the dialog hosts in the event loop), the trunk dialog
// without a trunk, make call.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "command_dialogs.h"
#include "dialogs_fixture.h"
#include "make_call_dialog.h"
#include "qeltest/gui.h"

namespace {

using ResMgrDialog = qeltest::GuiTest;
using MediaCommands = qeltest::GuiTest;
using TrunkCommands = qeltest::GuiTest;
using MakeCall = qeltest::GuiTest;

// A missing label gives a null string instead of a crash, so a comparison with non-empty text
// fails as a plain mismatch.
QString Text(QDialog& d, const char* id) {
  auto* label = qeltest::find<QLabel>(&d, id);
  return label ? label->text() : QString();
}
// Callers dereference the result unchecked, so the id must belong to a button of that dialog.
QPushButton* Button(QDialog& d, const char* id) { return qeltest::find<QPushButton>(&d, id); }

TEST_F(ResMgrDialog, ListsEachTypeAndResetsAScriptsDevice) {
  std::vector<std::pair<RESTYPE, int>> resets;
  auto lookup = [](RESTYPE type, int index, ScriptDevView* v) {
    if (type != RESTYPE_Fax || index != 1) return false;
    *v = {true, 4, DEVSTATE_Receiving};
    return true;
  };
  // The comma expression records the call and then yields 1, the value reset_device uses for done.
  auto d = make_resmgr_dialog(nullptr, lookup, [&](RESTYPE t, int i) { return resets.emplace_back(t, i), 1L; });
  EXPECT_EQ(d->windowTitle(), "Velim Resource Manager");
  auto* type = d->findChild<QComboBox*>("1108");
  auto* list = d->findChild<QTreeWidget*>("1014");
  ASSERT_EQ(type->count(), 6);
  EXPECT_EQ(type->itemText(0), "Trunk");
  EXPECT_EQ(type->itemText(5), "Conf");
  EXPECT_EQ(list->topLevelItemCount(), 0);
  // Item 2 selects the faxes. The lookup answers only for index 1, so row 1 shows task 4 and
  // Receiving while row 0 shows None.
  type->setCurrentIndex(2);
  ASSERT_TRUE(qeltest::wait_for([&] { return list->topLevelItemCount() == 2; }, "the faxes listed"));
  EXPECT_EQ(list->topLevelItem(1)->text(1), "SimFax1");
  EXPECT_EQ(list->topLevelItem(1)->text(2), "4");
  EXPECT_EQ(list->topLevelItem(1)->text(3), "Receiving");
  EXPECT_EQ(list->topLevelItem(0)->text(2), "None");
  // With no row selected 1098 is off and 1096 is on; selecting the held fax in row 1 swaps them.
  EXPECT_FALSE(Button(*d, "1098")->isEnabled());
  EXPECT_TRUE(Button(*d, "1096")->isEnabled());
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_TRUE(Button(*d, "1098")->isEnabled());
  EXPECT_FALSE(Button(*d, "1096")->isEnabled());
  qeltest::click(Button(*d, "1098"));
  // One click must give exactly one reset, and the size is asserted first because resets[0] is
  // read next.
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0], std::make_pair(RESTYPE_Fax, 1));
  // The reset must not lose the selection: the current row is still device 1.
  EXPECT_EQ(list->currentItem()->text(0), "1");
}

TEST_F(ResMgrDialog, WithoutAutoRefreshTheListWaitsForRefresh) {
  bool held = false;
  // Captures held by reference, so the test can change the answer while the dialog is open.
  auto lookup = [&](RESTYPE type, int, ScriptDevView* v) {
    if (!held || type != RESTYPE_Media) return false;
    *v = {true, 2, DEVSTATE_Idle};
    return true;
  };
  auto d = make_resmgr_dialog(nullptr, lookup, [](RESTYPE, int) { return 1L; });
  auto* list = d->findChild<QTreeWidget*>("1014");
  d->findChild<QComboBox*>("1108")->setCurrentIndex(1);
  ASSERT_TRUE(qeltest::wait_for([&] { return list->topLevelItemCount() == 1; }, "the media listed"));
  held = true;
  // qWait keeps the event loop running, so a refresh timer due within 300 ms would fire; the row
  // still reading None shows that the dialog did not look again by itself.
  QTest::qWait(300);
  EXPECT_EQ(list->topLevelItem(0)->text(2), "None");
  // The click reads the lookup again before it returns, which is why the new texts are checked
  // without waiting.
  qeltest::click(Button(*d, "1036"));
  EXPECT_EQ(list->topLevelItem(0)->text(2), "2");
  EXPECT_EQ(list->topLevelItem(0)->text(3), "Idle");
}

TEST_F(MediaCommands, PlaysDigitsOnTheSimulatedMediaAndClosesIt) {
  auto d = make_media_commands(nullptr, 0);
  EXPECT_EQ(Text(*d, "1109"), "SimMedia0");
  // The open completes through the event loop, so the state label is polled; the buttons are
  // checked only once it reads Idle.
  ASSERT_TRUE(qeltest::wait_for([&] { return Text(*d, "1098") == "Idle"; }, "the media open and idle"));
  for (const char* id : {"1112", "1113", "1114", "1115", "1116", "2"}) EXPECT_TRUE(Button(*d, id)->isEnabled()) << id;
  // Removes a file left by an earlier run, so the size check below can only see what this play
  // wrote. A file that does not exist is no error here.
  std::filesystem::remove(DialogsEnv::dir + "/played.wav");
  qeltest::click(Button(*d, "1114"));
  EXPECT_FALSE(Button(*d, "1114")->isEnabled());
  EXPECT_TRUE(Button(*d, "1116")->isEnabled());
  ASSERT_TRUE(qeltest::wait_for([&] { return Text(*d, "1098") == "Idle"; }, "the digits played"));
  // A plain PCM WAV header takes 44 bytes, so a larger file holds samples too.
  EXPECT_GT(std::filesystem::file_size(DialogsEnv::dir + "/played.wav"), 44u);
  qeltest::click(Button(*d, "1112"));
  EXPECT_EQ(Text(*d, "1099"), "");
  // Connected before the click, since finished may be emitted while the click is still being
  // handled.
  qeltest::SignalWait closed(d.get(), &QDialog::finished);
  qeltest::click(Button(*d, "2"));
  ASSERT_TRUE(closed.wait());
  EXPECT_EQ(closed.at(0).at(0).toInt(), QDialog::Rejected);
  CDev* dev = nullptr;
  // A failed look-up and a null pointer both count as gone. The dialog object still exists here,
  // so it is closing it, not destroying it, that must release the device.
  EXPECT_FALSE(CDevMgr::GetDevPtr(RESTYPE_Media, 0, &dev) && dev);
}

// The dialog is still created when the trunk cannot be found: it shows the reason in 1099, turns
// its command buttons off and leaves button 2 usable.
TEST_F(TrunkCommands, WithoutATrunkTheViewIsOff) {
  auto d = make_trunk_commands(nullptr, 0);
  EXPECT_EQ(d->windowTitle(), "Velim Resource Manager Trunk Commands");
  EXPECT_EQ(Text(*d, "1099"), "Resource Manager: Failed to locate the trunk's device name.");
  for (const char* id : {"1101", "1102", "1036", "1104", "1105", "1106", "1116"})
    EXPECT_FALSE(Button(*d, id)->isEnabled()) << id;
  EXPECT_TRUE(Button(*d, "2")->isEnabled());
}

TEST_F(MakeCall, FillsAndReadsBackTheNumberAndChoice) {
  std::unique_ptr<QDialog> d(new_make_call_dialog(nullptr, "5551212", true));
  auto* edit = d->findChild<QLineEdit*>("1111");
  auto* box = d->findChild<QCheckBox*>("1049");
  EXPECT_EQ(edit->text(), "5551212");
  EXPECT_TRUE(box->isChecked());
  // Forty digits go in and 31 come back, so an overlong number is cut without an error.
  edit->setText(QString(40, '9'));
  box->setChecked(false);
  std::string number;
  // Starts as the opposite of the expected value, so the last check proves that the read stored
  // the box's state.
  bool analysis = true;
  read_make_call_dialog(*d, &number, &analysis);
  EXPECT_EQ(number, std::string(31, '9'));
  EXPECT_FALSE(analysis);
}

}  // namespace
