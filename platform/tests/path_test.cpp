/*
 * Checks path handling against a scratch tree on the real file system: splitting and joining names
 * as plain strings, finding files whatever the case or separator asked for, choosing the Windows
 * and runtime directories, and replacing a file in one step. The fixture adds one mixed-case file
 * below root_, and the look-up tests ask for it in other spellings. The directory tests steer the
 * code through environment variables, which belong to the whole process, so each one is set or
 * unset before the call that must see it. The file-writing tests end with a child process that
 * dies halfway through a write.
 */
#include "platform/path.h"
#include "platform/pipe.h"
#include "platform/window.h"
#include "temp_windir.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plat;
namespace fs = std::filesystem;

TEST(PathNames, SplitAndJoin) {
    // The expected dir uses forward slashes even where the input had backslashes. The extension
    // starts at the last dot of the base name alone: arch.tar.gz gives .gz, while the dot in
    // d.x\file belongs to the folder and gives none.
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
    // A separator at the end is converted but kept.
    EXPECT_EQ(NormalizeSeparators("a\\b/c\\"), "a/b/c/");
    EXPECT_EQ(JoinPath("a\\b", "c\\d"), "a/b/c/d");
    EXPECT_EQ(JoinPath("a/", "c"), "a/c");
    // An absolute second part replaces the first instead of being appended to it.
    EXPECT_EQ(JoinPath("a", "\\abs"), "/abs");
    EXPECT_EQ(JoinPath("", "x"), "x");
    EXPECT_TRUE(HasDriveLetter("C:\\x"));
    EXPECT_TRUE(HasDriveLetter("d:"));
    // A drive needs a letter followed by a colon, so neither a server path nor a digit counts.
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
    // An empty found means the path does not resolve. The "." and ".." parts stay in the result as
    // they were asked, a file used as a folder fails, and so does a path with a drive letter.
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
    // Needs a file system that tells case apart, or the second write would land in the first file.
    WriteBytes(root_ + "/Data/file.txt", "lower");
    WriteBytes(root_ + "/Data/FILE.TXT", "upper");
    EXPECT_EQ(ResolvePath(root_ + "/Data/file.txt"), root_ + "/Data/file.txt");
    EXPECT_EQ(ResolvePath(root_ + "/Data/FILE.TXT"), root_ + "/Data/FILE.TXT");
    // No exact match: the smallest name in byte order, whatever the directory order.
    EXPECT_EQ(ResolvePath(root_ + "/Data/File.txt"), root_ + "/Data/FILE.TXT");
}

TEST_F(PathTest, ResolveForCreateKeepsANewLastComponent) {
    // The folders must exist and take their spelling on disk. Only the last name may be new, and
    // then it keeps the spelling asked for; if a file matches it, as in the next line, the file's
    // own spelling wins.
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

    // Two levels deep, to show that RuntimeDir creates the parents too.
    std::string rundir = root_ + "/deep/run";
    ::setenv("QEL_RUNDIR", rundir.c_str(), 1);
    EXPECT_EQ(RuntimeDir(), rundir);
    struct stat st{};
    ASSERT_EQ(::stat(rundir.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::unsetenv("QEL_WINDIR");
    ::setenv("XDG_CONFIG_HOME", (root_ + "/cfg").c_str(), 1);
    // With QEL_WINDIR gone the directory becomes qel below XDG_CONFIG_HOME, and the call creates
    // it.
    EXPECT_EQ(WindowsDir(), root_ + "/cfg/qel");
    EXPECT_TRUE(fs::is_directory(root_ + "/cfg/qel"));
    ::unsetenv("XDG_CONFIG_HOME");
}

// Without a runtime folder named, the folder is under the user's own home,
// never in a shared folder another user could create first.
TEST_F(PathTest, RuntimeFolderFallsBackToTheUsersHome) {
    const char* savedHome = ::getenv("HOME");
    // Copied because the setenv of HOME below may invalidate the pointer that getenv returned.
    const std::string home = savedHome ? savedHome : "";
    struct Case {
        const char* state;   // XDG_STATE_HOME, or null
        std::string expected;
    } const cases[] = {
        {nullptr, root_ + "/home/.local/state/qel/run"},
        {"state", root_ + "/state/qel/run"},
    };
    ::unsetenv("QEL_RUNDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", (root_ + "/home").c_str(), 1);
    for (const Case& c : cases) {
        if (c.state) ::setenv("XDG_STATE_HOME", (root_ + "/" + c.state).c_str(), 1);
        else ::unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(RuntimeDir(), c.expected);
        struct stat st{};
        ASSERT_EQ(::stat(c.expected.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("QEL_RUNDIR", (root_ + "/run").c_str(), 1);
}

// A runtime folder someone else could enter or own is refused with a text
// naming it and QEL_RUNDIR; nothing lands in the working directory instead.
TEST_F(PathTest, RuntimeFolderNotPrivateIsRefused) {
    // For XDG_RUNTIME_DIR the folder checked is the qel below the one named, so the variable gets
    // the parent of folder.
    struct Case {
        const char* what;
        const char* env;        // the variable naming the folder
        std::string folder;     // made before the look-up
        mode_t mode;
        uid_t owner;            // 0: ours
    } const cases[] = {
        {"open to the group and others", "QEL_RUNDIR", root_ + "/open", 0755, 0},
        {"writable by everybody", "XDG_RUNTIME_DIR", root_ + "/xdg/qel", 0777, 0},
        {"another user's", "QEL_RUNDIR", root_ + "/theirs", 0700, 12345},
    };
    // An empty working directory shows up stray files: an empty runtime path joined carelessly to
    // a name would become a relative path and land here.
    const std::string cwd = root_ + "/cwd";
    fs::create_directory(cwd);
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    std::string leftOut;
    for (const Case& c : cases) {
        // The case is noted and passed over rather than skipping the test at once, so the other
        // cases still run and the skip is reported at the end.
        if (c.owner && ::geteuid() != 0) {   // only root can give a folder away
            leftOut += std::string(" ") + c.what + ";";
            continue;
        }
        fs::create_directories(c.folder);
        // Set explicitly because the umask cuts the mode of a new folder: with 022, 0777 would
        // come out as 0755.
        ASSERT_EQ(::chmod(c.folder.c_str(), c.mode), 0);
        if (c.owner) {
            ASSERT_EQ(::chown(c.folder.c_str(), c.owner, c.owner), 0);
        }
        ::unsetenv("QEL_RUNDIR");
        std::string named = c.env == std::string("QEL_RUNDIR") ? c.folder : DirName(c.folder);
        ::setenv(c.env, named.c_str(), 1);
        EXPECT_EQ(RuntimeDir(), "") << c.what;
        EXPECT_EQ(RuntimePath("pipe"), "") << c.what;
        const std::string problem = RuntimeDirProblem();
        EXPECT_NE(problem.find(c.folder), std::string::npos) << problem;
        EXPECT_NE(problem.find("QEL_RUNDIR"), std::string::npos) << problem;
        // The callers that keep their files in the runtime folder have to fail as well, each with
        // its own failure value.
        EXPECT_EQ(CreateNamedPipe("\\\\.\\pipe\\refused", PIPE_ACCESS_DUPLEX, 0, 1, 512, 512, 0, nullptr),
                  INVALID_HANDLE_VALUE) << c.what;
        EXPECT_EQ(RegisterWindowMessage("QelRefusedFolderMessage"), 0u) << c.what;
        EXPECT_TRUE(fs::is_empty(cwd)) << c.what;
        EXPECT_TRUE(fs::is_empty(c.folder)) << c.what;
        ::unsetenv(c.env);
    }
    ASSERT_EQ(::chdir(saved), 0);
    ::setenv("QEL_RUNDIR", (root_ + "/run").c_str(), 1);
    if (!leftOut.empty()) GTEST_SKIP() << "needs root to give a folder to another user:" << leftOut;
}

TEST_F(PathTest, WriteFileAtomicReplacesAndKeepsMode) {
    std::string file = root_ + "/Data/settings.ini";
    ASSERT_TRUE(WriteFileAtomic(file, "first"));
    ::chmod(file.c_str(), 0640);
    // The length is passed because a zero byte sits inside: 6 + 1 + 5 = 12. Built from the pointer
    // alone, the string would stop after "second".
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
    // Cleared so that the ENOENT below can only come from this call.
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(root_ + "/nodir/x", "x"));
    EXPECT_EQ(errno, ENOENT);
    // read still holds the 12 bytes from above, so finding it empty proves that a failed read
    // clears its output.
    EXPECT_FALSE(ReadWholeFile(root_ + "/nodir/x", read));
    EXPECT_TRUE(read.empty());
}

TEST_F(PathTest, WriteFileAtomicFollowsSymlink) {
    std::string target = root_ + "/Data/target.txt";
    WriteBytes(target, "old");
    fs::create_symlink(target, root_ + "/link.txt");
    // Renaming a new file onto the link's own path would replace the link and leave the target
    // old.
    ASSERT_TRUE(WriteFileAtomic(root_ + "/link.txt", "new"));
    EXPECT_TRUE(fs::is_symlink(root_ + "/link.txt"));
    EXPECT_EQ(ReadBytes(target), "new");
}

// _exit runs no destructors or exit handlers, so the process stops as abruptly as in a crash. The
// code 3 shows that the hook was reached.
static void ExitBeforeRename(const std::string&) { ::_exit(3); }

TEST_F(PathTest, CrashBeforeRenameLeavesOldFile) {
    // The fast style forks and runs the statement straight away in the child, with the same root_
    // and file. The hook is set only in that child, so later writes in this process are not
    // affected.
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
