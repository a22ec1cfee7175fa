// A picture of the program editor with a compiler error marked.
#include "program_edit_fixture.h"

namespace petest {
namespace {

TEST_F(ProgramEditTest, EditorWithAnErrorLine) {
  Write("loop.err", "loop.ks(6) Error: undefined variable\n");
  ProgramEditView& v = Open(Write("loop.ks",
                                  "# count to ten\ndec\n  var i : 5, name : 20;\nenddec\nprogram\n  j = 0;\n"
                                  "  name = \"abc\";\n  while (i < 10)\n    pymlog(i, name);\n    i = i + 1;\n"
                                  "  endwhile\nendprogram\n"));
  v.setWindowTitle(QStringLiteral("loop.ks"));
  EXPECT_TRUE(qeltest::screenshot(&v, QStringLiteral("progedit_editor")));
}

}  // namespace
}  // namespace petest
