// The temporaries of saves: private from their creation, given the old
// file's owner, group and mode just before the rename, locked while their writer
// lives; and the sweep, which removes only what a killed writer of the
// sweeping user provably left.
#include "platform/path.h"
#include "platform/temp_file.h"
#include "temp_windir.h"
#include "testing/stale_temporaries.h"
#include "testing/waits.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace plat;
using namespace qeltest;
namespace fs = std::filesystem;

namespace {

// Ids of nobody on the machine, for files a root test gives away.
constexpr uid_t kOtherUser = 12345;
constexpr gid_t kOtherGroup = 23456;

bool IsRoot() { return ::geteuid() == 0; }

// What a forked child that became another user managed: 1 done, 0 refused
// (errno in 'err'), -1 it could not become that user.
int AsOtherUser(gid_t group, const std::function<bool()>& action, int* err = nullptr) {
    int report[2];
    if (::pipe(report) != 0) return -1;
    qeltest::Child child(::fork());
    if (child.pid() == 0) {
        ::close(report[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(kOtherUser) != 0) ::_exit(2);
        const bool done = action();
        const int e = errno;
        (void)::write(report[1], &e, sizeof e);
        ::_exit(done ? 1 : 0);
    }
    ::close(report[1]);
    int e = 0;
    const bool told = qeltest::Bounded([&] { return ::read(report[0], &e, sizeof e) == long(sizeof e); },
                                       "the other user's report", [&] { child.Kill(); });
    ::close(report[0]);
    const std::optional<int> status = child.Wait("the other user's end");
    if (err) *err = e;
    if (!told || !status || !WIFEXITED(*status) || WEXITSTATUS(*status) == 2) return -1;
    return WEXITSTATUS(*status);
}

// A group of the user's other than their own, for a file whose group the
// save must keep; 0 when there is none.
gid_t AnotherGroupOfMine() {
    if (IsRoot()) return kOtherGroup;
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid()) return groups[i];
    return 0;
}

class TempFileTest : public TempWindirTest {
protected:
    void SetUp() override {
        TempWindirTest::SetUp();
        dir_ = root_ + "/save";
        fs::create_directory(dir_);
        // Another user may reach the folder: only the files' own modes keep them out.
        ::chmod(root_.c_str(), 0755);
        ::chmod(dir_.c_str(), 0755);
    }
    std::string At(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST(TempNames, OnlyTheTemporariesOwnShapeIsOne) {
    struct Case {
        const char* name;
        bool temporary;
    } const cases[] = {
        {".~qel-31000-1.QEL.INI", true},
        {".~qel-1-0.a", true},
        {".~qel-4294967295-4294967295.x", true},
        {".notes.tmp31000.1", false},
        {".budget.tmp2024.12", false},
        {".thesis.tmp40000.2", false},
        {".~qel- 31000-1.a", false},
        {".~qel-+31000-1.a", false},
        {".~qel--31000-1.a", false},
        {".~qel-31000- 1.a", false},
        {".~qel-031000-1.a", false},
        {".~qel-4294967296-1.a", false},
        {".~qel-99999999999999999999-1.a", false},
        {".~qel-31000-1.", false},
        {".~qel-31000.1.a", false},
        {".~qel-31000-1a", false},
        {".~qel--1.a", false},
        {"~qel-31000-1.a", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << '"' << c.name << '"';
}

// Whatever the umask, nobody else can open the temporary from its first
// moment, before any content is in it; a long name still fits.
TEST_F(TempFileTest, IsCreatedPrivateWithAShapedNameBesideTheTarget) {
    const mode_t saved = ::umask(0);
    const std::string longName = std::string(250, 'n') + "\xC3\xA9.ini";
    for (const std::string& name : {std::string("secret.ini"), longName}) {
        TempFile temp(At(name));
        ASSERT_TRUE(temp.Ok()) << std::strerror(errno);
        struct stat st{};
        ASSERT_EQ(::lstat(temp.Path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(DirName(temp.Path()), dir_);
        EXPECT_TRUE(IsTemporaryName(BaseName(temp.Path()))) << temp.Path();
    }
    ::umask(saved);
    EXPECT_TRUE(TemporariesIn(dir_).empty()) << "a temporary not put in place goes with its writer";
}

struct BeforeRename {
    mode_t mode = 0;
    gid_t group = 0;
    int outsiderOpened = -1;   // as AsOtherUser
};
BeforeRename g_beforeRename;

// A user in the writer's own group, but not in the file's, tries to read
// the new content while the temporary waits for its rename.
void LookBeforeRename(const std::string& temp) {
    struct stat st{};
    ::stat(temp.c_str(), &st);
    g_beforeRename = {mode_t(st.st_mode & 07777), st.st_gid, -1};
    if (IsRoot())
        g_beforeRename.outsiderOpened = AsOtherUser(::getegid(), [&] {
            const int fd = ::open(temp.c_str(), O_RDONLY);
            if (fd >= 0) ::close(fd);
            return fd >= 0;
        });
}

TEST_F(TempFileTest, BeforeTheRenameTheNewContentHasTheOldFilesModeAndGroup) {
    const mode_t saved = ::umask(022);
    struct Case {
        const char* what;
        mode_t mode;        // 0: no old file
        gid_t group;        // 0: the user's own
        mode_t expectedMode;
        bool secret;        // others may not read the old file
    } const cases[] = {
        {"a private file", 0600, 0, 0600, true},
        {"a file of a group the user is in", 0640, AnotherGroupOfMine(), 0640, true},
        {"a new file", 0, 0, 0644, false},
    };
    SetAtomicWriteHook(LookBeforeRename);
    std::string leftOut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mode == 0640 && c.group == 0) {
            leftOut += std::string(" ") + c.what + ";";
            continue;
        }
        const std::string file = At("settings.ini");
        fs::remove(file);
        if (c.mode) {
            WriteBytes(file, "Password=old secret\n");
            if (c.group) {
                ASSERT_EQ(::chown(file.c_str(), uid_t(-1), c.group), 0);
            }
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        }
        ASSERT_TRUE(WriteFileAtomic(file, "Password=new secret\n")) << std::strerror(errno);
        EXPECT_EQ(g_beforeRename.mode, c.expectedMode);
        EXPECT_EQ(g_beforeRename.group, c.group ? c.group : ::getegid());
        if (IsRoot() && c.secret) {
            EXPECT_EQ(g_beforeRename.outsiderOpened, 0) << "another user read the new content";
        }
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expectedMode);
        EXPECT_EQ(ReadBytes(file), "Password=new secret\n");
    }
    SetAtomicWriteHook(nullptr);
    ::umask(saved);
    if (!leftOut.empty()) GTEST_SKIP() << "needs root, or a user in a second group:" << leftOut;
}

// Root's save of a user's file leaves it the user's, with its group and
// mode, and the user's own next save of it in their folder works.
TEST_F(TempFileTest, ARootSaveOfAUsersFileLeavesItTheirs) {
    if (!IsRoot()) GTEST_SKIP() << "needs root to save another user's file and to act as that user";
    const std::string home = dir_ + "/home";
    fs::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    struct Case {
        const char* name;
        mode_t mode;
    } const cases[] = {{"notes.ini", 0644}, {"private.ini", 0600}, {"shared.ini", 0664}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = home + "/" + c.name;
        WriteBytes(file, "Owner=theirs\n");
        ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        ASSERT_TRUE(WriteFileAtomic(file, "Owner=saved by root\n")) << std::strerror(errno);
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOtherUser);
        EXPECT_EQ(st.st_gid, kOtherGroup);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        int err = 0;
        EXPECT_EQ(AsOtherUser(kOtherGroup, [&] { return WriteFileAtomic(file, "Owner=theirs again\n"); }, &err), 1)
            << "the user's own save: " << std::strerror(err);
        EXPECT_EQ(ReadBytes(file), "Owner=theirs again\n");
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kOtherUser);
    }
    EXPECT_TRUE(TemporariesIn(home).empty());
}

// A save the user may not make fails with the user's error and leaves
// nothing behind: a folder they may not write, and (as root, for a second
// user) another user's file in a shared sticky folder, which they may not
// write in place.
TEST_F(TempFileTest, ASaveTheUserMayNotMakeFailsWithTheirError) {
    const std::string closed = root_ + "/closed", shared = root_ + "/shared";
    fs::create_directory(closed);
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteBytes(shared + "/theirs.ini", "theirs");
    struct Case {
        std::string file;
        int error;
        bool needsSecondUser;
    } const cases[] = {{closed + "/new.ini", EACCES, false}, {shared + "/theirs.ini", EACCES, true}};
    std::string leftOut;
    for (const Case& c : cases) {
        if (c.needsSecondUser && !IsRoot()) {
            leftOut += " " + c.file + ";";
            continue;
        }
        SCOPED_TRACE(c.file);
        auto save = [&] { return WriteFileAtomic(c.file, "mine"); };
        int err = 0;
        if (IsRoot()) {
            EXPECT_EQ(AsOtherUser(::getegid(), save, &err), 0);
        } else {
            EXPECT_FALSE(save());
            err = errno;
        }
        EXPECT_EQ(err, c.error) << std::strerror(err);
        EXPECT_TRUE(TemporariesIn(DirName(c.file)).empty());
    }
    EXPECT_EQ(ReadBytes(shared + "/theirs.ini"), "theirs");
    ::chmod(closed.c_str(), 0755);
    if (!leftOut.empty()) GTEST_SKIP() << "needs root to act as a second user:" << leftOut;
}

// The sweep takes a temporary its user's killed writer left long ago and
// nothing else: not a user's file of a similar name, not a link, a folder,
// a pipe or a second name of a file, not another user's file, not one too
// young to be sure of, not one a writer still holds locked, wherever that
// writer runs.
TEST_F(TempFileTest, SweepRemovesOnlyWhatAKilledWriterOfThisUserLeft) {
    WriteBytes(At("precious.txt"), "a user's data");
    std::vector<std::unique_ptr<TempFile>> writers;
    std::string leftOut;
    struct Case {
        const char* what;
        std::function<std::string()> make;   // the path made, aged unless said
        bool removed;
    } const cases[] = {
        {"a killed save's temporary", [&] { return KilledSavesTemporary(At("keep.txt")); }, true},
        {"a user's file like an old temporary", [&] { return At(".notes.tmp31000.1"); }, false},
        {"another", [&] { return At(".budget.tmp2024.12"); }, false},
        {"a third", [&] { return At(".thesis.tmp40000.2"); }, false},
        {"a blank in the number", [&] { return At(".~qel- 31000-1.notes"); }, false},
        {"a sign in the number", [&] { return At(".~qel-+31000-1.notes"); }, false},
        {"a number past 32 bits", [&] { return At(".~qel-99999999999-1.notes"); }, false},
        {"a link of the shape to a user's file",
         [&] {
             fs::create_symlink(At("precious.txt"), At(".~qel-31001-1.link"));
             return At(".~qel-31001-1.link");
         },
         false},
        {"a folder of the shape",
         [&] {
             fs::create_directory(At(".~qel-31002-1.dir"));
             return At(".~qel-31002-1.dir");
         },
         false},
        {"a pipe of the shape",
         [&] {
             ::mkfifo(At(".~qel-31003-1.fifo").c_str(), 0600);
             return At(".~qel-31003-1.fifo");
         },
         false},
        {"a second name of a user's file",
         [&] {
             fs::create_hard_link(At("precious.txt"), At(".~qel-31004-1.hard"));
             return At(".~qel-31004-1.hard");
         },
         false},
        {"another user's temporary",
         [&] {
             if (!IsRoot()) {
                 leftOut += " another user's temporary;";
                 return std::string();
             }
             const std::string theirs = KilledSavesTemporary(At("theirs.txt"));
             EXPECT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherGroup), 0);
             return theirs;
         },
         false},
        {"a live writer's locked temporary",
         [&] {
             writers.push_back(std::make_unique<TempFile>(At("live.txt")));
             return writers.back()->Path();
         },
         false},
    };
    std::vector<std::string> made;
    for (const Case& c : cases) {
        std::string path = c.make();
        if (!path.empty()) {
            if (!fs::exists(fs::symlink_status(path))) WriteBytes(path, "a user's data");
            EXPECT_TRUE(AgePastStale(path)) << c.what;
        }
        made.push_back(path);
    }
    const std::string young = KilledSavesTemporary(At("young.txt"));
    ASSERT_FALSE(young.empty());

    RemoveStaleTemporaries(dir_);

    for (std::size_t i = 0; i < made.size(); ++i) {
        if (made[i].empty()) continue;
        EXPECT_EQ(!fs::exists(fs::symlink_status(made[i])), cases[i].removed) << cases[i].what << ": " << made[i];
    }
    EXPECT_TRUE(fs::exists(young)) << "a temporary too young to be sure of";
    EXPECT_EQ(ReadBytes(At("precious.txt")), "a user's data");
    if (!leftOut.empty()) GTEST_SKIP() << "needs root to give a file to another user:" << leftOut;
}

}  // namespace
