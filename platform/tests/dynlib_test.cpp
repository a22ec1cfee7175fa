// Loading libraries by Windows module name along $QEL_LIBPATH.
#include "platform/dynlib.h"
#include "platform/error.h"
#include "platform/process.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Tests how Windows module names become shared objects and how those are found, loaded, queried
// and released. Most lookups depend on QEL_LIBPATH, which is process-wide, so tests that rely on
// it set or unset it themselves before searching. The loader's own list of mapped objects serves
// as an independent witness of whether a library is really in the process. Handles from
// LoadLibrary are released again, because a leftover reference would keep a library mapped for the
// tests that follow.
bool Mapped(const char* file) {
  return dl_iterate_phdr(
             [](dl_phdr_info* info, std::size_t, void* data) {
               const char* slash = std::strrchr(info->dlpi_name, '/');
               // Returning 1 stops the walk and becomes the result of dl_iterate_phdr; the
               // comparison uses the file name after the last slash, whatever the folder.
               return slash && std::strcmp(slash + 1, static_cast<const char*>(data)) == 0 ? 1 : 0;
             },
             const_cast<char*>(file)) != 0;
}

std::string TestLibs() { return std::string(getenv("QEL_BUILD_DIR")) + "/tests/platform-libs"; }

TEST(ModuleNames, MapToSharedObjects) {
  // The folder and extension are dropped, letters are lowered and "lib" is put in front unless the
  // name already starts with it, so "LibRary.dll" becomes "library.so" and not "liblibrary.so".
  const std::pair<const char*, const char*> cases[] = {
      {"LIBGC.DLL", "libgc.so"},     {"engine.dll", "libengine.so"}, {"Velim", "libvelim.so"},
      {"libfoo.so", "libfoo.so"},    {"C:\\bin\\Dx.Dll", "libdx.so"}, {"LibRary.dll", "library.so"},
  };
  for (const auto& [win, so] : cases) EXPECT_EQ(plat::ModuleFileName(win), so) << win;
}

TEST(LoadLibrary, SearchesLibPathAndLoadsOnlyWhenAsked) {
  // A missing folder and an empty entry come first, so the search has to pass over both to reach
  // the real one.
  setenv("QEL_LIBPATH", ("/nonexistent/dir::" + TestLibs()).c_str(), 1);
  EXPECT_EQ(plat::FindModule("LIBGC.DLL"), TestLibs() + "/libgc.so");
  EXPECT_EQ(GetModuleHandle("LIBGC.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(Mapped("libgc.so")) << "GetModuleHandle must not load";

  HMODULE gc = LoadLibrary("LIBGC.DLL");
  ASSERT_NE(gc, nullptr);
  EXPECT_TRUE(Mapped("libgc.so"));
  EXPECT_EQ(GetModuleHandle("libgc.dll"), gc);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(gc, "gc_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(gc, "no_such_export"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  char path[MAX_PATH];
  DWORD n = GetModuleFileName(gc, path, sizeof path);
  EXPECT_EQ(std::string(path, n), TestLibs() + "/libgc.so");
  // Five bytes hold four characters and the terminator; the return value is then the buffer size,
  // not the text length.
  EXPECT_EQ(GetModuleFileName(gc, path, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::strlen(path), 4u);

  EXPECT_TRUE(FreeLibrary(gc));
  // One FreeLibrary is enough to unmap it, which shows that the GetModuleHandle calls above took
  // no reference.
  EXPECT_FALSE(Mapped("libgc.so"));
  EXPECT_EQ(GetModuleHandle("LIBGC.DLL"), nullptr);
}

TEST(LoadLibrary, ModuleAlreadyLoadedElsewhereIsTheOneGiven) {
  char dir[] = "/tmp/qel-dynlib-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string copy = std::string(dir) + "/libgc.so";
  // A real copy is a different file to the loader, so opening it by path would map a second
  // library beside the first.
  std::filesystem::copy_file(TestLibs() + "/libgc.so", copy);
  void* first = dlopen((TestLibs() + "/libgc.so").c_str(), RTLD_NOW);
  ASSERT_NE(first, nullptr);
  setenv("QEL_LIBPATH", dir, 1);
  EXPECT_EQ(plat::FindModule("LIBGC.DLL"), copy);
  HMODULE h = LoadLibrary("LIBGC.DLL");
  // FindModule names the copy, yet LoadLibrary gives the object already in the process: a loaded
  // module of that name wins over the search path.
  EXPECT_EQ(h, first);
  EXPECT_EQ(GetModuleHandle("LIBGC.DLL"), h);
  FreeLibrary(h);
  // Both references, from LoadLibrary and from dlopen, must go before the library is unmapped.
  dlclose(first);
  EXPECT_FALSE(Mapped("libgc.so"));
  std::filesystem::remove_all(dir);
}

TEST(LoadLibrary, MissingModuleIsModNotFound) {
  setenv("QEL_LIBPATH", TestLibs().c_str(), 1);
  EXPECT_EQ(LoadLibrary("NOSUCHLIB.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(plat::FindModule("NOSUCHLIB.DLL"), "");
}

TEST(LoadLibrary, InstalledLayoutBesideTheProgram) {
  // Without QEL_LIBPATH the library is found in ../lib/qel from bin/; the
  // test programs live in <build>/tests, so <build>/lib/qel is that place.
  unsetenv("QEL_LIBPATH");
  std::string expect = plat::ExecutablePath();
  // For a program /b/tests/x this gives /b/tests/../lib/qel/libplatform.so; the ".." stays because
  // the paths are compared as text.
  expect = expect.substr(0, expect.rfind('/')) + "/../lib/qel/libplatform.so";
  EXPECT_EQ(plat::FindModule("PLATFORM.DLL"), expect);
  HMODULE self = LoadLibrary("platform.dll");
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetModuleHandle("PLATFORM.DLL"), self) << "the already-linked copy";
  // Exports are looked up by their C++ mangled name; an equal address proves that no second copy
  // was loaded.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(self, "_Z12GetTickCountv")), reinterpret_cast<void*>(&GetTickCount));
  FreeLibrary(self);
}

TEST(GetModuleHandle, ProgramByItsOwnName) {
  HMODULE program = GetModuleHandle(nullptr);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(GetModuleHandle("platform_tests.exe"), program);
  EXPECT_EQ(GetModuleHandle("PLATFORM_TESTS"), program);
  char path[MAX_PATH];
  DWORD n = GetModuleFileName(nullptr, path, sizeof path);
  EXPECT_EQ(std::string(path, n), plat::ExecutablePath());
  n = GetModuleFileName(program, path, sizeof path);
  EXPECT_EQ(std::string(path, n), plat::ExecutablePath());
}

TEST(ModuleOf, FindsTheModuleOfAnAddress) {
  setenv("QEL_LIBPATH", TestLibs().c_str(), 1);
  HMODULE gc = LoadLibrary("LIBGC.DLL");
  ASSERT_NE(gc, nullptr);
  EXPECT_EQ(plat::ModuleOf(reinterpret_cast<void*>(GetProcAddress(gc, "gc_answer"))), gc);
  EXPECT_EQ(plat::ModuleOf(reinterpret_cast<void*>(&GetTickCount)), GetModuleHandle("platform.dll"));
  // A static lives in the program's own image, while the stack variable below belongs to no module
  // and yields nullptr.
  static int inProgram = 0;
  EXPECT_EQ(plat::ModuleOf(&inProgram), GetModuleHandle(nullptr));
  int onStack = 0;
  EXPECT_EQ(plat::ModuleOf(&onStack), nullptr);
  char path[MAX_PATH];
  DWORD n = GetModuleFileName(plat::ModuleOf(reinterpret_cast<void*>(&GetTickCount)), path, sizeof path);
  EXPECT_TRUE(std::string(path, n).ends_with("/libplatform.so")) << path;
  FreeLibrary(gc);
}

TEST(GetProcAddress, RefusesForeignHandles) {
  // The address of a plain variable stands for a handle that no load returned; the calls must
  // refuse it instead of treating it as a module.
  int notAModule = 0;
  EXPECT_EQ(GetProcAddress(&notAModule, "x"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetModuleFileName(&notAModule, nullptr, 0), 0u);
  EXPECT_FALSE(FreeLibrary(&notAModule));
}

}  // namespace
