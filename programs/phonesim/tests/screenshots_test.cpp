// Pictures of the phone for a person to look at: the normal and small
// layouts, ringing, off hook with digits, Line Properties and About.
#include <QCheckBox>
#include <QDialog>

#include "fake_phone_control.h"
#include "phone_dialog.h"
#include "qeltest/gui.h"
#include "registry_dir.h"

namespace {

using Screenshots = qeltest::GuiTest;

// One phone walks through all its states, so each picture depends on the steps before it. The
// phone is declared after the control because it keeps a bare pointer to it.
TEST_F(Screenshots, PhoneAndItsDialogs) {
  RegistryDir dir;
  FakePhoneControl control;
  {
    CPhoneSimDlg phone;
    // Attach hands the stored texts to the control, and in a new folder these are empty, so the
    // sample texts are set after it.
    phone.Attach(&control);
    control.ani = "5551234";
    control.dnis = "800";
    control.callerName = "Alice Example";
    EXPECT_TRUE(qeltest::screenshot(&phone, "phonesim_normal"));
    phone.OnAppStart();
    // 1026 is Ring, which is enabled only once OnAppStart has put the line on hook.
    EXPECT_TRUE(qeltest::click(&phone, "1026"));
    EXPECT_TRUE(qeltest::screenshot(&phone, "phonesim_ringing"));
    phone.OnOffHook();
    phone.OnDigBufChanged("42#");
    EXPECT_TRUE(qeltest::screenshot(&phone, "phonesim_offhook_digits"));

    // The handler is registered before the click because the dialog's exec() does not return until
    // the dialog is closed. Rejecting it leaves the control's texts unchanged.
    qeltest::when_modal([](QWidget* d) {
      EXPECT_TRUE(qeltest::screenshot(d, "phonesim_line_properties"));
      static_cast<QDialog*>(d)->reject();
    });
    EXPECT_TRUE(qeltest::click(&phone, "1024"));
    qeltest::when_modal([](QWidget* d) {
      EXPECT_TRUE(qeltest::screenshot(d, "phonesim_about"));
      static_cast<QDialog*>(d)->accept();
    });
    qeltest::find_action(&phone, "About Simulated Phone")->trigger();

    EXPECT_TRUE(qeltest::click(qeltest::find<QCheckBox>(&phone, "1028")));
    EXPECT_TRUE(qeltest::screenshot(&phone, "phonesim_small"));
    phone.OnOnHook();
    phone.OnAppStop();
  }
}

}  // namespace
