/*
 * Drives the settings pages through their widgets and checks what reaches the working copy's
 * bytes, the crudini tool and the settings engine. Widgets are found by numeric object names,
 * where "1" is OK, "2" Cancel and "3" Defaults. Neither the pages nor the setting functions are
 * handed a document: they act on shared settings, so a document must be opened with New before a
 * page is built, which the fixture does for each test.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "fixed_pages.h"
#include "platform/debug.h"
#include "qeltest/gui.h"
#include "settings/settings.h"
#include "settings_document.h"
#include "settings_page_dialog.h"
#include "temp_dir.h"

namespace cfgtool {
namespace {

// An unknown group throws with its name, so a misspelled group ends the test instead of yielding a
// wrong page.
const PageDef& Page(const char* group) {
  for (const PageDef& p : FixedPages())
    if (std::string_view(p.group) == group) return p;
  throw std::logic_error(group);
}

// Reads one key with the external crudini program, as a check independent of the engine's own
// reader. Error output is merged into the result, so a missing key shows up as message text in the
// failed comparison. The arguments are placed between single quotes for the shell and must contain
// none themselves.
std::string Crudini(const std::string& file, const std::string& section, const std::string& key) {
  std::string out;
  FILE* p = popen(("crudini --get '" + file + "' '" + section + "' '" + key + "' 2>&1").c_str(), "r");
  if (!p) return out;
  std::array<char, 256> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  pclose(p);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // The trailing newlines are gone by now, so output of "1024\n" compares equal to "1024".
  return out;
}

class Pages : public qeltest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A fatal failure here makes the test framework skip the test body, so no test runs without an
    // open document.
    ASSERT_TRUE(doc.New(dir.path));
  }
  std::string Working() { return Bytes(doc.workingCopy()); }
  // Declared before the document, so it is destroyed after it and the folder outlives its user.
  TempDir dir;
  SettingsDocument doc;
};

// Each page's OK on a new file writes every key of the page, in the page's
// order, as the golden file has them; crudini and the engine's reader read
// them back.
TEST_F(Pages, OkWritesEveryKeyInOrder) {
  // The golden files are found through this variable; without it the test stops before any page is
  // tried.
  const char* source = std::getenv("QEL_TEST_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const PageDef& def : FixedPages()) {
    SCOPED_TRACE(def.group);
    // Each page gets its own folder and document, otherwise the keys of earlier pages would appear
    // in the comparison with this page's golden file.
    TempDir own;
    SettingsDocument fresh;
    ASSERT_TRUE(fresh.New(own.path));
    CSettingsPage page(nullptr, def);
    page.show();
    ASSERT_TRUE(qeltest::click(&page, "1"));
    EXPECT_FALSE(page.isVisible());
    std::string golden = std::string(source) + "/golden/" + std::to_string(def.dialogId) + ".pym";
    std::string written = Bytes(fresh.workingCopy());
    EXPECT_EQ(written, Bytes(golden)) << "golden " << golden;
    // On a mismatch the written bytes can be kept under the golden file's name in the folder
    // QEL_GOLDEN_OUT names. The test has already failed by then; this only helps to compare or
    // renew the golden file.
    if (written != Bytes(golden) && std::getenv("QEL_GOLDEN_OUT"))
      std::ofstream(std::string(std::getenv("QEL_GOLDEN_OUT")) + "/" + std::to_string(def.dialogId) + ".pym",
                    std::ios::binary)
          << written;
    EXPECT_EQ(written.substr(0, NewFileHeader().size()), NewFileHeader());
    // Only this page is read back here, for its default task count.
    if (def.dialogId == 133) {
      EXPECT_EQ(Crudini(fresh.workingCopy(), "Task", "MaxCount"), "1024");
    }
  }
  EXPECT_TRUE(boxes().empty());
}

// A ticked box 1008 stands for Handler=2, not 1. The file is loaded again before the engine's
// values are compared, so that they come from the written text.
TEST_F(Pages, ValuesReadBackByCrudiniAndTheEngine) {
  CSettingsPage page(nullptr, Page("System"));
  page.show();
  qeltest::find<QLineEdit>(&page, "1009")->setText("123");
  qeltest::find<QCheckBox>(&page, "1008")->setChecked(true);
  ASSERT_TRUE(qeltest::click(&page, "1"));
  EXPECT_EQ(Crudini(doc.workingCopy(), "Task", "MaxCount"), "123");
  EXPECT_EQ(Crudini(doc.workingCopy(), "Exceptions", "Handler"), "2");
  ASSERT_TRUE(settings_load(doc.workingCopy(), [](const std::string& m) { ADD_FAILURE() << m; }));
  EXPECT_EQ(setting_int(setting_row::Task_MaxCount), 123);
  EXPECT_EQ(setting_int(setting_row::Exceptions_Handler), 2);
}

// Tries one value below the range, one above it and one that is no number. Each must give exactly
// one box and leave the page open; Cancel then closes it without adding a box, which the total of
// three confirms.
TEST_F(Pages, OutOfRangeTaskCountIsRefusedAndNothingWritten) {
  const std::string before = Working();
  for (const char* count : {"0", "32001", "x"}) {
    CSettingsPage page(nullptr, Page("System"));
    page.show();
    qeltest::find<QLineEdit>(&page, "1009")->setText(count);
    qeltest::click(&page, "1");
    EXPECT_TRUE(page.isVisible()) << count;
    qeltest::click(&page, "2");
  }
  ASSERT_EQ(boxes().size(), 3u);
  for (const auto& b : boxes()) EXPECT_EQ(b.text, "Please enter an integer between 1 and 32000.");
  EXPECT_EQ(Working(), before);
}

// Three kinds of unknown value: class 100 is reported and shown as "Normal", which OK stores as
// 32; value 4 leaves the list without a selection and OK stores 0; handler 1 shows as an unticked
// box, yet OK keeps the 1.
TEST_F(Pages, UnknownValuesFallBackAsTheListsSay) {
  ASSERT_TRUE(setting_set_int(setting_row::Prio_ProcessClass, 100));
  ASSERT_TRUE(setting_set_int(setting_row::KLC_LongFileNameSupport, 4));
  ASSERT_TRUE(setting_set_int(setting_row::Exceptions_Handler, 1));
  {
    CSettingsPage page(nullptr, Page("Priorities"));
    page.show();
    EXPECT_EQ(qeltest::find<QComboBox>(&page, "1018")->currentText(), "Normal");
    // The message comes before OK is pressed, so merely showing the page reports the value.
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "Priority class value 100 is unrecognized: defaulting to 'Normal' priority class");
    ASSERT_TRUE(qeltest::click(&page, "1"));
    EXPECT_EQ(setting_int(setting_row::Prio_ProcessClass), 32);
  }
  {
    CSettingsPage page(nullptr, Page("KLC"));
    page.show();
    EXPECT_EQ(qeltest::find<QComboBox>(&page, "1095")->currentIndex(), -1);
    ASSERT_TRUE(qeltest::click(&page, "1"));
    EXPECT_EQ(setting_int(setting_row::KLC_LongFileNameSupport), 0);
  }
  {
    CSettingsPage page(nullptr, Page("System"));
    page.show();
    EXPECT_FALSE(qeltest::find<QCheckBox>(&page, "1008")->isChecked());
    ASSERT_TRUE(qeltest::click(&page, "1"));
    EXPECT_EQ(setting_int(setting_row::Exceptions_Handler), 1);
  }
}

// Defaults changes the field from 55 to 1024 but must not write; the bytes are captured after 55
// is set, so Cancel has to leave exactly that state.
TEST_F(Pages, DefaultsThenCancelLeavesTheFileAlone) {
  ASSERT_TRUE(setting_set_int(setting_row::Task_MaxCount, 55));
  const std::string before = Working();
  CSettingsPage page(nullptr, Page("System"));
  page.show();
  EXPECT_EQ(qeltest::find<QLineEdit>(&page, "1009")->text(), "55");
  ASSERT_TRUE(qeltest::click(&page, "3"));
  EXPECT_EQ(qeltest::find<QLineEdit>(&page, "1009")->text(), "1024");
  ASSERT_TRUE(qeltest::click(&page, "2"));
  EXPECT_EQ(Working(), before);
}

// Button 1017 is the override and starts off. Switching it on and off again only changes whether
// the trace box is enabled; OK with the box disabled must not turn its stored true into false.
TEST_F(Pages, TraceBoxesFollowTheOverrideButKeepTheirValues) {
  ASSERT_TRUE(setting_set_bool(setting_row::Trace_Pcode, true));
  CSettingsPage page(nullptr, Page("Tracing"));
  page.show();
  auto* pcode = qeltest::find<QCheckBox>(&page, "1019");
  EXPECT_FALSE(pcode->isEnabled());
  EXPECT_TRUE(pcode->isChecked());
  ASSERT_TRUE(qeltest::click(&page, "1017"));
  EXPECT_TRUE(pcode->isEnabled());
  ASSERT_TRUE(qeltest::click(&page, "1017"));
  ASSERT_TRUE(qeltest::click(&page, "1"));
  EXPECT_TRUE(setting_bool(setting_row::Trace_Pcode));
}

}  // namespace
}  // namespace cfgtool
