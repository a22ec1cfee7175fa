/*
 * Gives each test a fresh folder as its current directory, points QEL_WINDIR and QEL_RUNDIR into
 * it, and undoes all three afterwards. The file helpers pass relative names on unchanged, so they
 * act on the current directory and follow a test that moves to another one. The profile text at
 * the end is built in memory and needs no folder.
 */
#include "profile_fixture.h"

#include <cstdlib>

#include "testing/tool_run.h"

namespace profedit_test {

namespace fs = std::filesystem;

void ProfileFolder::SetUp() {
  GuiTest::SetUp();
  dir_ = qeltest::FreshDir(std::string("profedit-") + testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir_ / "win");
  fs::create_directories(dir_ / "run");
  // Replaces the folder's whole mode, so group and others get no rights whatever the umask was.
  fs::permissions(dir_ / "run", fs::perms::owner_all);
  // Every scanner: the simulated board, phone and speech engines.
  qeltest::WriteFile(dir_ / "win" / "Velim.INI",
                     "[Profile]\nPath=profile\n[WaveDevice]\nBackend=file\nOutputFile=" + (dir_ / "out.wav").string() + "\n");
  ::setenv("QEL_WINDIR", (dir_ / "win").c_str(), 1);
  ::setenv("QEL_RUNDIR", (dir_ / "run").c_str(), 1);
  oldDir_ = fs::current_path();
  fs::current_path(dir_);
}

void ProfileFolder::TearDown() {
  // Has to come before the removal, or the process would be left in a deleted directory.
  fs::current_path(oldDir_);
  ::unsetenv("QEL_WINDIR");
  ::unsetenv("QEL_RUNDIR");
  fs::remove_all(dir_);
  GuiTest::TearDown();
}

std::string ProfileFolder::Read(const std::string& name) { return qeltest::ReadFile(name); }
void ProfileFolder::Write(const std::string& name, const std::string& bytes) { qeltest::WriteFile(name, bytes); }
bool ProfileFolder::Exists(const std::string& name) { return fs::exists(name); }

std::vector<std::string> ProfileFolder::BoxTexts() const {
  std::vector<std::string> texts;
  for (const qeltest::Box& b : boxes()) texts.push_back(b.text.toStdString());
  return texts;
}

std::string ProfileFolder::ProgramDir() {
  const char* build = std::getenv("QEL_BUILD_DIR");
  return std::string(build ? build : "..") + "/bin";
}

std::string TwoTechnologyProfile() {
  std::string text = "\\VelimBuildDate=Resource Manager Built Nov  6 2006 13:22:19\n"
                     "\\ScanDateTime=11/16/2006 13:22:19\n\\TechCount=2\n"
                     "\\TechTypes[0]\\TechType=SimMedia\n\\TechTypes[1]\\TechType=R4DxMedia\n";
  for (const char* tech : {"SimMedia", "R4DxMedia"}) {
    // Both technologies number their devices from 0, so SimMedia and R4DxMedia each have Devs[0]
    // to Devs[3], and DevName joins the two, as in SimMedia2.
    text += std::string("\\Techs[") + tech + "]\\DevCount=4\n";
    for (int i = 0; i < 4; ++i) {
      const std::string device = std::string("\\Techs[") + tech + "]\\Devs[" + std::to_string(i) + "]\\";
      text += device + "DevName=" + tech + std::to_string(i) + "\n" + device + "BoardIndex=" + std::to_string(i) + "\n";
    }
  }
  return text;
}

}  // namespace profedit_test
