#include "platform/path.h"
#include "temp_windir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat;
namespace fs = std::filesystem;

TEST(PathNames, SplitAndJoin) {
    struct Case {
        const char* path;
        const char* dir;
        const char* base;
        const char* ext;
    } const cases[] = {
        {"a\\b/c.txt", "a/b", "c.txt", ".txt"},
        {"/x", "/", "x", ""},
        {"name", "", "name", ""},
        {"dir\\arch.tar.gz", "dir", "arch.tar.gz", ".gz"},
        {"d.x\\file", "d.x", "file", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DirName(c.path), c.dir) << c.path;
        EXPECT_EQ(BaseName(c.path), c.base) << c.path;
        EXPECT_EQ(Extension(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(NormalizeSeparators("a\\b/c\\"), "a/b/c/");
    EXPECT_EQ(JoinPath("a\\b", "c\\d"), "a/b/c/d");
    EXPECT_EQ(JoinPath("a/", "c"), "a/c");
    EXPECT_EQ(JoinPath("a", "\\abs"), "/abs");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_TRUE(HasDriveLetter("C:\\x"));
    EXPECT_TRUE(HasDriveLetter("d:"));
    EXPECT_FALSE(HasDriveLetter("\\\\srv\\x"));
    EXPECT_FALSE(HasDriveLetter("1:x"));
}

class PathTest : public TempWindirTest {
protected:
    void SetUp() override {
        TempWindirTest::SetUp();
        fs::create_directories(root_ + "/Data/SubDir");
        WriteBytes(root_ + "/Data/SubDir/File.TXT", "x");
    }
};

TEST_F(PathTest, ResolvesEachComponentCaseInsensitively) {
    struct Case {
        std::string asked;
        std::string found;
    } const cases[] = {
        {root_ + "/Data/SubDir/File.TXT", root_ + "/Data/SubDir/File.TXT"},
        {root_ + "\\data\\SUBDIR\\file.txt", root_ + "/Data/SubDir/File.TXT"},
        {root_ + "/DATA/subdir", root_ + "/Data/SubDir"},
        {root_ + "/data/./SubDir/../SUBDIR/FILE.txt", root_ + "/Data/./SubDir/../SubDir/File.TXT"},
        {root_ + "/data/missing/file.txt", ""},
        {root_ + "/data/subdir/file.txt/more", ""},
        {"C:\\Windows", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolvePath(c.asked), c.found) << c.asked;
}

TEST_F(PathTest, ExactNameWinsOverCaseInsensitiveMatch) {
    WriteBytes(root_ + "/Data/file.txt", "lower");
    WriteBytes(root_ + "/Data/FILE.TXT", "upper");
    EXPECT_EQ(ResolvePath(root_ + "/Data/file.txt"), root_ + "/Data/file.txt");
    EXPECT_EQ(ResolvePath(root_ + "/Data/FILE.TXT"), root_ + "/Data/FILE.TXT");
    // No exact match: the smallest name in byte order, whatever the directory order.
    EXPECT_EQ(ResolvePath(root_ + "/Data/File.txt"), root_ + "/Data/FILE.TXT");
}

TEST_F(PathTest, ResolveForCreateKeepsANewLastComponent) {
    EXPECT_EQ(ResolveForCreate(root_ + "\\DATA\\subdir\\New.ini"), root_ + "/Data/SubDir/New.ini");
    EXPECT_EQ(ResolveForCreate(root_ + "/data/subdir/FILE.txt"), root_ + "/Data/SubDir/File.TXT");
    EXPECT_EQ(ResolveForCreate(root_ + "/nodir/New.ini"), "");
    EXPECT_EQ(ResolveForCreate("c:/x.ini"), "");
}

TEST_F(PathTest, WindowsAndRuntimeDirectories) {
    EXPECT_EQ(WindowsDir(), windir_);
    WriteBytes(windir_ + "/QEL.INI", "");
    EXPECT_EQ(WindowsDirFile("qel.ini"), windir_ + "/QEL.INI");
    EXPECT_EQ(WindowsDirFile("New.ini"), windir_ + "/New.ini");

    std::string rundir = root_ + "/deep/run";
    ::setenv("QEL_RUNDIR", rundir.c_str(), 1);
    EXPECT_EQ(RuntimeDir(), rundir);
    struct stat st{};
    ASSERT_EQ(::stat(rundir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::unsetenv("QEL_WINDIR");
    ::setenv("XDG_CONFIG_HOME", (root_ + "/cfg").c_str(), 1);
    EXPECT_EQ(WindowsDir(), root_ + "/cfg/qel");
    EXPECT_TRUE(fs::is_directory(root_ + "/cfg/qel"));
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PathTest, WriteFileAtomicReplacesAndKeepsMode) {
    std::string file = root_ + "/Data/settings.ini";
    ASSERT_TRUE(WriteFileAtomic(file, "first"));
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomic(file, std::string("second\0bytes", 12)));
    EXPECT_EQ(ReadBytes(file), std::string("second\0bytes", 12));
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::size_t entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(root_ + "/Data")) ++entries;
    EXPECT_EQ(entries, 2u);   // SubDir and settings.ini: no temporary left

    std::string read;
    EXPECT_TRUE(ReadWholeFile(file, read));
    EXPECT_EQ(read.size(), 12u);
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(root_ + "/nodir/x", "x"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(ReadWholeFile(root_ + "/nodir/x", read));
    EXPECT_TRUE(read.empty());
}

TEST_F(PathTest, WriteFileAtomicFollowsSymlink) {
    std::string target = root_ + "/Data/target.txt";
    WriteBytes(target, "old");
    fs::create_symlink(target, root_ + "/link.txt");
    ASSERT_TRUE(WriteFileAtomic(root_ + "/link.txt", "new"));
    EXPECT_TRUE(fs::is_symlink(root_ + "/link.txt"));
    EXPECT_EQ(ReadBytes(target), "new");
}

static void ExitBeforeRename(const std::string&) { ::_exit(3); }

TEST_F(PathTest, CrashBeforeRenameLeavesOldFile) {
    GTEST_FLAG_SET(death_test_style, "fast");
    std::string file = root_ + "/Data/keep.txt";
    WriteBytes(file, "old content");
    EXPECT_EXIT(
        {
            SetAtomicWriteHook(ExitBeforeRename);
            WriteFileAtomic(file, "new content that never lands");
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(ReadBytes(file), "old content");
}
