// Pictures of the resource-manager dialogs for a person to look at: the
// resource list with a fax held by a task, the media and trunk commands and
// the make-call dialog.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTreeWidget>
#include <memory>

#include "command_dialogs.h"
#include "dialogs_fixture.h"
#include "make_call_dialog.h"
#include "qeltest/gui.h"

namespace {

using Screenshots = qeltest::GuiTest;

TEST_F(Screenshots, ResourceManagerDialogs) {
  // Reports only fax 1, as held by task 4 and receiving; for any other device it returns false and
  // leaves the view unfilled.
  auto lookup = [](RESTYPE type, int index, ScriptDevView* v) {
    if (type != RESTYPE_Fax || index != 1) return false;
    *v = {true, 4, DEVSTATE_Receiving};
    return true;
  };
  auto list = make_resmgr_dialog(nullptr, lookup, [](RESTYPE, int) { return 1L; });
  auto* rows = qeltest::find<QTreeWidget>(list.get(), "1014");
  ASSERT_NE(rows, nullptr);
  qeltest::find<QComboBox>(list.get(), "1108")->setCurrentIndex(2);
  // The assertion guards the next line: in a shorter list topLevelItem(1) would be null and the
  // picture would show no selected row.
  ASSERT_TRUE(qeltest::wait_for([&] { return rows->topLevelItemCount() == 2; }, "the faxes listed"));
  rows->setCurrentItem(rows->topLevelItem(1));
  EXPECT_TRUE(qeltest::screenshot(list.get(), "rmdialogs_resource_manager"));

  auto media = make_media_commands(nullptr, 0);
  auto* state = qeltest::find<QLabel>(media.get(), "1098");
  ASSERT_NE(state, nullptr);
  // The media opens asynchronously, so the picture waits for Idle instead of catching a passing
  // state.
  ASSERT_TRUE(qeltest::wait_for([&] { return state->text() == "Idle"; }, "the media open and idle"));
  EXPECT_TRUE(qeltest::screenshot(media.get(), "rmdialogs_media_commands"));
  // Destroys the media dialog before the trunk dialog is built, not at the end of the test.
  media.reset();

  auto trunk = make_trunk_commands(nullptr, 0);
  EXPECT_TRUE(qeltest::screenshot(trunk.get(), "rmdialogs_trunk_commands"));

  // With a null parent no Qt object owns the dialog, so the unique_ptr has to delete it.
  std::unique_ptr<QDialog> call(new_make_call_dialog(nullptr, "5551212", true));
  EXPECT_TRUE(qeltest::screenshot(call.get(), "rmdialogs_make_call"));
}

}  // namespace
