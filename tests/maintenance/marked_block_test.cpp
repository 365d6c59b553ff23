// The block the tool keeps in a file the user edits: written once, replaced in place, taken out,
// the user's lines untouched.

#include "maintenance/tool/marked_block.h"

#include <gtest/gtest.h>

namespace tolvane::maintenance {
namespace {

// The first and last lines are the marks. An earlier block is found by them and not by its body,
// which is how A=0 gives way to A=1 below.
constexpr const char* kBlock = "# ours: begin\nexport A=1\n# ours: end\n";

struct Case {
  const char* what;
  const char* before;
  const char* with;     // after WithMarkedBlock
  // This can differ from `before`: the line break added after "export B=2" stays when the block is
  // taken out.
  const char* without;  // after WithoutMarkedBlock of `with`
};

TEST(MarkedBlock, TheUsersLinesStayAsTheyWere) {
  const Case cases[] = {
      {"no file", "", kBlock, ""},
      {"the user's lines", "export B=2\n", "export B=2\n# ours: begin\nexport A=1\n# ours: end\n",
       "export B=2\n"},
      {"a last line without its break", "export B=2",
       "export B=2\n# ours: begin\nexport A=1\n# ours: end\n", "export B=2\n"},
      {"an earlier block between the user's lines",
       "x=1\n# ours: begin\nexport A=0\n# ours: end\ny=2\n",
       "x=1\n# ours: begin\nexport A=1\n# ours: end\ny=2\n", "x=1\ny=2\n"},
      {"an earlier block whose end has no break", "x=1\n# ours: begin\nexport A=0\n# ours: end",
       "x=1\n# ours: begin\nexport A=1\n# ours: end\n", "x=1\n"},
      {"a mark inside another line", "echo '# ours: begin'\n",
       "echo '# ours: begin'\n# ours: begin\nexport A=1\n# ours: end\n", "echo '# ours: begin'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string with = WithMarkedBlock(c.before, kBlock);
    EXPECT_EQ(with, c.with);
    // A second write has to replace the block, not append another.
    EXPECT_EQ(WithMarkedBlock(with, kBlock), with) << "written twice";
    EXPECT_EQ(WithoutMarkedBlock(with, kBlock), c.without);
  }
}

// Without the end mark nothing tells where the block stops: y=2 may be the user's line, so the
// text comes back unchanged.
TEST(MarkedBlock, ABlockWithoutItsEndIsLeftAlone) {
  const std::string cut = "x=1\n# ours: begin\nexport A=0\ny=2\n";
  EXPECT_EQ(WithoutMarkedBlock(cut, kBlock), cut);
}

}  // namespace
}  // namespace tolvane::maintenance
