// Edit Multiple IDs without its window: reading the saved profile text,
// the ranges over one technology or all of a resource's, and the one-line
// edit in the profile document with its undo.
#include <gtest/gtest.h>

#include <utility>

#include "edit_ids.h"
#include "profile_fixture.h"
#include "profile_line_op.h"
#include "editor/source_doc_store.h"

namespace profedit_test {
namespace {

using profedit::CEditIdsModel;
using profedit::DeviceRange;

class EditIds : public ProfileFolder {
 protected:
  // Starts the model on 'text' and applies over the resource's technologies;
  // returns the devices set as "tech:index".
  std::vector<std::string> ApplyAll(const DeviceRange& range, bool* ok = nullptr) {
    Write("profcli.txt", TwoTechnologyProfile());
    CEditIdsModel model;
    EXPECT_TRUE(model.Start("profcli.txt"));
    std::vector<std::string> set;
    // The callback takes the place of the document: it checks that the line is the path with "=v"
    // added, records the path and reports the edit as made.
    const bool applied = model.ApplyResource(model.TechnologiesOf("Media"), "Media", range, "DevName", "v",
                                             [&](const std::string& path, const std::string& line) {
                                               EXPECT_EQ(line, path + "=v");
                                               set.push_back(path);
                                               return true;
                                             });
    if (ok) *ok = applied;
    return set;
  }
};

// A profile text that Start must refuse, with the full message expected for it.
struct StartCase {
  const char* name;
  std::string text;
  std::string message;
};

class EditIdsStart : public EditIds, public testing::WithParamInterface<StartCase> {};

TEST_P(EditIdsStart, RefusedWithItsMessage) {
  Write("profcli.txt", GetParam().text);
  CEditIdsModel model;
  EXPECT_FALSE(model.Start("profcli.txt"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, EditIdsStart,
    testing::Values(
        StartCase{"TechCountZero", "\\TechCount=0\n",
                  "Edit Multiple IDs: TechCount entry in profcli.txt is invalid. TechCount=0. Cannot edit keys."},
        StartCase{"NoTechCount", "\\ToneCount=2\n",
                  "Edit Multiple IDs: Cannot find TechCount entry in profcli.txt. The file may be corrupted."},
        StartCase{"MissingTechType", "\\TechCount=2\n\\TechTypes[0]\\TechType=SimMedia\n",
                  "Edit Multiple IDs: Unexpected end of file while searching for TechTypes. TechCount is too big? "
                  "LineCount=2 iLine=2 iType=1"},
        StartCase{"UnknownTechnology", "\\TechCount=1\n\\TechTypes[0]\\TechType=Gadget\n",
                  "Edit Multiple IDs: Unknown Technology type 'Gadget' found."}),
    [](const auto& info) { return std::string(info.param.name); });

// The file lists the technologies as R4DxMedia, SimMedia, SimTrunk, the reverse of the expected
// order, so the result cannot come from the file's order. "All" closes the list of a resource's
// technologies as an extra choice.
TEST_F(EditIds, TrunksComeFirstAndTechnologiesInTableOrder) {
  Write("profcli.txt",
        "\\TechCount=3\n\\TechTypes[0]\\TechType=R4DxMedia\n\\TechTypes[1]\\TechType=SimMedia\n"
        "\\TechTypes[2]\\TechType=SimTrunk\n");
  CEditIdsModel model;
  ASSERT_TRUE(model.Start("profcli.txt"));
  EXPECT_EQ(model.Resources(), (std::vector<std::string>{"Trunk", "Media"}));
  EXPECT_EQ(model.Technologies(), (std::vector<std::string>{"SimTrunk", "SimMedia", "R4DxMedia"}));
  EXPECT_EQ(model.TechnologiesOf("Media"), (std::vector<std::string>{"SimMedia", "R4DxMedia", "All"}));
}

TEST_F(EditIds, KeyNamesOnceEachAcrossTechnologies) {
  Write("profcli.txt", TwoTechnologyProfile());
  CEditIdsModel model;
  ASSERT_TRUE(model.Start("profcli.txt"));
  EXPECT_EQ(model.KeyNamesOf({"SimMedia", "R4DxMedia"}), (std::vector<std::string>{"BoardIndex", "DevName"}));
  EXPECT_EQ(model.DevCount("R4DxMedia"), 4);
  // This -1 is the count that ApplyTechnology reports as invalid for the same technology in the
  // range test below.
  EXPECT_EQ(model.DevCount("SimTrunk"), -1);
}

// In a range the leading false selects the two bounds, and both ends are included; a default range
// takes all devices.
struct RangeCase {
  const char* name;
  DeviceRange range;
  std::vector<std::string> devices;
};

class EditIdsRanges : public EditIds, public testing::WithParamInterface<RangeCase> {};

TEST_P(EditIdsRanges, DevicesCountOnAcrossTechnologies) {
  bool ok = false;
  const auto set = ApplyAll(GetParam().range, &ok);
  EXPECT_TRUE(ok);
  // A range that reaches past one technology is valid here and must not bring up a message.
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(set, GetParam().devices);
}

// Devices are numbered on from one technology to the next: SimMedia has 0 to 3, so R4DxMedia
// starts at 4. The range 2 to 5 therefore takes SimMedia 2 and 3, then R4DxMedia 4-4=0 and 5-4=1.
// The range 5 to 6 leaves SimMedia out and takes R4DxMedia 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Ranges, EditIdsRanges,
    testing::Values(
        RangeCase{"TwoToFive", {false, 2, 5},
                  {"\\Techs[SimMedia]\\Devs[2]\\DevName", "\\Techs[SimMedia]\\Devs[3]\\DevName",
                   "\\Techs[R4DxMedia]\\Devs[0]\\DevName", "\\Techs[R4DxMedia]\\Devs[1]\\DevName"}},
        RangeCase{"FiveToSixSkipsTheFirst", {false, 5, 6},
                  {"\\Techs[R4DxMedia]\\Devs[1]\\DevName", "\\Techs[R4DxMedia]\\Devs[2]\\DevName"}},
        RangeCase{"WithinTheFirst", {false, 1, 1}, {"\\Techs[SimMedia]\\Devs[1]\\DevName"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four devices in each of the two technologies make eight.
TEST_F(EditIds, AllDevicesOfEveryTechnology) { EXPECT_EQ(ApplyAll({}).size(), 8u); }

// Within a single technology the numbers do not run on, so 4 is too high for SimMedia's devices 0
// to 3. A bad high bound is answered with the range from the given low bound, 2-3, and a bad low
// bound with the whole range, 0-3.
TEST_F(EditIds, RangeOutsideTheDevicesIsRefusedWithTheValidRange) {
  Write("profcli.txt", TwoTechnologyProfile());
  CEditIdsModel model;
  ASSERT_TRUE(model.Start("profcli.txt"));
  int calls = 0;
  auto count = [&](const std::string&, const std::string&) { return ++calls, true; };
  EXPECT_FALSE(model.ApplyTechnology("SimMedia", {false, 2, 4}, "DevName", "v", count));
  EXPECT_FALSE(model.ApplyTechnology("SimMedia", {false, -1, 2}, "DevName", "v", count));
  EXPECT_FALSE(model.ApplyTechnology("SimTrunk", {}, "DevName", "v", count));
  // The callback was never reached, so a refused range leaves no edit half done.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Invalid high range = 4 for SimMedia. Valid range is 2-3.",
                            "Invalid low range = -1 for SimMedia. Valid range is 0-3.",
                            "Edit Multiple IDs: Invalid DevCount=-1 for SimTrunk found during apply technology."}));
}

// The profile document as the Profile window holds it.
class ProfileText : public ProfileFolder {
 protected:
  void Load(const std::string& text) {
    Write("text.txt", text);
    // A fatal failure here ends only Load; the calling test goes on with whatever the document
    // holds.
    ASSERT_TRUE(doc_.Load("text.txt"));
  }
  // Each row gets a line feed, including the empty last row of a text that ends in one. A loaded
  // "\A=1\n" therefore comes back as "\A=1\n\n", which explains the double feeds in the expected
  // texts.
  std::string Text() const {
    std::string out;
    for (int row = 0; row < doc_.GetLineCount(); ++row) out.append(doc_.LineText(row)).append("\n");
    return out;
  }
  editor::CSourceDocTemplMfc<char> doc_;
};

// Devs[10] stands right after Devs[1] to show that the two are kept apart: the new Devs[1]\C goes
// between them. Devs[2] is the last device, yet the empty last row follows it, so its new line is
// inserted before that row.
TEST_F(ProfileText, KeyReplacedInPlaceOrAddedAfterTheDevicesLastLine) {
  Load("\\Techs[T]\\Devs[1]\\A=1\n\\Techs[T]\\Devs[1]\\B=2\n\\Techs[T]\\Devs[10]\\A=3\n\\Techs[T]\\Devs[2]\\A=4\n");
  EXPECT_TRUE(profedit::SetProfileLine(doc_, "\\Techs[T]\\Devs[1]\\B", "\\Techs[T]\\Devs[1]\\B=9"));
  EXPECT_TRUE(profedit::SetProfileLine(doc_, "\\Techs[T]\\Devs[1]\\C", "\\Techs[T]\\Devs[1]\\C=5"));
  EXPECT_TRUE(profedit::SetProfileLine(doc_, "\\Techs[T]\\Devs[2]\\C", "\\Techs[T]\\Devs[2]\\C=6"));
  EXPECT_EQ(Text(),
            "\\Techs[T]\\Devs[1]\\A=1\n\\Techs[T]\\Devs[1]\\B=9\n\\Techs[T]\\Devs[1]\\C=5\n\\Techs[T]\\Devs[10]\\A=3\n"
            "\\Techs[T]\\Devs[2]\\A=4\n\\Techs[T]\\Devs[2]\\C=6\n\n");
  EXPECT_TRUE(doc_.IsModified());
  // Undo takes the edits back one line at a time.
  doc_.Undo();
  EXPECT_EQ(Text().find("Devs[2]\\C"), std::string::npos);
  EXPECT_NE(Text().find("Devs[1]\\C=5"), std::string::npos);
  // These two take back \C=5 and then the replacement of \B, which restores the loaded text.
  doc_.Undo();
  doc_.Undo();
  EXPECT_EQ(Text(), "\\Techs[T]\\Devs[1]\\A=1\n\\Techs[T]\\Devs[1]\\B=2\n\\Techs[T]\\Devs[10]\\A=3\n"
                    "\\Techs[T]\\Devs[2]\\A=4\n\n");
  // One redo brings back the earliest edit, the replaced \B.
  doc_.Redo();
  EXPECT_NE(Text().find("Devs[1]\\B=9"), std::string::npos);
}

// DevName2 stands first on purpose: the search includes the "=", so "DevName=" does not match
// "DevName2=a" and the second row is replaced.
TEST_F(ProfileText, KeyThatBeginsAnotherKeysNameTakesItsOwnLine) {
  Load("\\Techs[T]\\Devs[0]\\DevName2=a\n\\Techs[T]\\Devs[0]\\DevName=b\n");
  EXPECT_TRUE(profedit::SetProfileLine(doc_, "\\Techs[T]\\Devs[0]\\DevName", "\\Techs[T]\\Devs[0]\\DevName=c"));
  EXPECT_EQ(Text(), "\\Techs[T]\\Devs[0]\\DevName2=a\n\\Techs[T]\\Devs[0]\\DevName=c\n\n");
}

// Without a final line feed there is no empty last row, so the device's block runs to the end of
// the text and the new line has to bring its own line feed in front.
TEST_F(ProfileText, LastDeviceWithoutALineEndStillTakesANewKey) {
  Load("\\Techs[T]\\Devs[0]\\A=1");
  EXPECT_TRUE(profedit::SetProfileLine(doc_, "\\Techs[T]\\Devs[0]\\B", "\\Techs[T]\\Devs[0]\\B=2"));
  EXPECT_EQ(Text(), "\\Techs[T]\\Devs[0]\\A=1\n\\Techs[T]\\Devs[0]\\B=2\n");
}

// Device 5 has no line in the text, so there is no row for the entry and the user is told.
TEST_F(ProfileText, UnknownDeviceAndReadOnlyTextAreRefused) {
  Load("\\Techs[T]\\Devs[0]\\A=1\n");
  EXPECT_FALSE(profedit::SetProfileLine(doc_, "\\Techs[T]\\Devs[5]\\A", "\\Techs[T]\\Devs[5]\\A=1"));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Cannot find \\Techs[T]\\Devs[5]\\A in the profile. Device count may not be set correctly."}));
  // Device 0 does exist, so the read-only flag alone refuses this edit, and the reason is left in
  // m_nError.
  doc_.m_bReadOnly = true;
  EXPECT_FALSE(profedit::SetProfileLine(doc_, "\\Techs[T]\\Devs[0]\\A", "\\Techs[T]\\Devs[0]\\A=2"));
  EXPECT_EQ(doc_.m_nError, editor::kErrReadOnly);
  EXPECT_EQ(Text(), "\\Techs[T]\\Devs[0]\\A=1\n\n");
}

}  // namespace
}  // namespace profedit_test
