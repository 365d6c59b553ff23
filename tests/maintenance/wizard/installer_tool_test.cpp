// The wizard driving the real maintenance tool on an isolated home: an install from the
// wizard's own payload, then a clean of the current user, each ending on a successful result.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "maintenance/wizard/installer.h"
#include "maintenance_fixture.h"
#include "platform/main_loop.h"
#include "tests/support/home_folders.h"
#include "wizard_fixture.h"

namespace tolvane::maintenance::wizard::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using maintenance::test::TestHome;

class RealToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    maintenance::test::MakeInstaller(installer_, "base", "1.0");
    home_.handOver();
  }

  std::unique_ptr<Installer> wizard(Installer::Hooks hooks = {}) {
    Installer::Options options;
    options.embeddedSource = installer_;
    return std::make_unique<Installer>(options, MakeProcessToolRunner(RealToolOn(home_.path())),
                                       std::move(hooks));
  }
  // Runs the main loop until the tool's run has answered.
  void settle(Installer& installer) {
    ASSERT_TRUE(platform::RunMainLoopUntil([&] { return !installer.busy(); }, 60s));
  }

  TestHome home_;
  std::string installer_ = home_ / "Installer.app";
  std::string program_ = home_ / test_support::HomeRelative().program;
};

TEST_F(RealToolTest, InstallsThenCleans) {
  auto installing = wizard();
  installing->refresh();
  settle(*installing);
  ASSERT_EQ(installing->page(), 1) << installing->detail();
  installing->next();
  ASSERT_EQ(installing->page(), 3);
  EXPECT_EQ(installing->directory(), home_ / test_support::HomeRelative().data);
  installing->next();
  settle(*installing);
  ASSERT_EQ(installing->page(), 5) << installing->error();
  installing->next();
  settle(*installing);
  ASSERT_EQ(installing->page(), 12);
  EXPECT_TRUE(installing->success()) << installing->outcome() << "\n" << installing->detail();
  EXPECT_TRUE(fs::exists(program_ + "/Contents/Info.plist"));

  bool closed = false;
  Installer::Hooks hooks;
  hooks.close = [&] { closed = true; };
  auto cleaning = wizard(hooks);
  cleaning->refresh();
  settle(*cleaning);
  ASSERT_TRUE(cleaning->layout().shows("当前版本　1.0"));
  cleaning->choose("clean", true);
  cleaning->next();
  cleaning->choose("user", true);
  cleaning->next();
  settle(*cleaning);
  ASSERT_EQ(cleaning->page(), 7) << cleaning->error();
  EXPECT_TRUE(cleaning->layout().rows.size() > 2);
  cleaning->next();
  ASSERT_EQ(cleaning->page(), 8);
  cleaning->next();
  settle(*cleaning);
  ASSERT_EQ(cleaning->page(), 9) << cleaning->error();
  cleaning->next();
  settle(*cleaning);
  ASSERT_EQ(cleaning->page(), 12);
  EXPECT_EQ(cleaning->outcome(), "6 / 6　清理已完成") << cleaning->detail();
  EXPECT_FALSE(fs::exists(program_));
  cleaning->next();
  EXPECT_TRUE(closed);
}

// Each end of the wizard's work names what was done: an install, an update, the repair of a
// program that lost a file, and a removal each end on a result that closes the wizard.
TEST_F(RealToolTest, EveryEndStateNamesItsStepAndCloses) {
  const auto finish = [&](const std::string& action, const std::string& outcome) {
    bool closed = false;
    Installer::Hooks hooks;
    hooks.close = [&] { closed = true; };
    auto running = wizard(hooks);
    running->refresh();
    settle(*running);
    ASSERT_EQ(running->page(), 1) << running->detail();
    running->choose(action, true);
    running->next();
    if (running->page() == 3)
      running->next();
    settle(*running);
    ASSERT_EQ(running->page(), 5) << running->error();
    running->next();
    settle(*running);
    ASSERT_EQ(running->page(), 12);
    EXPECT_EQ(running->outcome(), outcome) << running->detail();
    EXPECT_TRUE(running->success()) << running->detail();
    running->next();
    EXPECT_TRUE(closed) << outcome;
  };
  finish("install", "安装已完成");
  finish("install", "更新已完成");
  ASSERT_TRUE(fs::remove(program_ + "/Contents/Resources/editable-resources.json"));
  finish("install", "修复已完成");
  finish("uninstall", "卸载已完成");
}

// A refused dry run keeps the user on the page that asked, with the tool's own words.
TEST_F(RealToolTest, RefusedDryRunShowsTheToolsMessage) {
  fs::remove(installer_ + "/Contents/Resources/Payload/Package.plist");
  auto installing = wizard();
  installing->refresh();
  settle(*installing);
  installing->next();
  installing->next();
  settle(*installing);
  EXPECT_EQ(installing->page(), 3);
  EXPECT_TRUE(installing->error().starts_with("Maintenance failed: ")) << installing->error();
  EXPECT_TRUE(installing->layout().shows("未能继续，请查看详情后重试。"));
}

}  // namespace
}  // namespace tolvane::maintenance::wizard::test
