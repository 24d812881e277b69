// The scenario runner's own rules: word splitting, counting, paths, and commands that cannot run.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Runner.h"

namespace qm {
namespace {

TEST(RunnerWords, SplitsLikeAShellWithQuotes) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"press  Btn_Play", {"press", "Btn_Play"}},
      {R"(expect text GarageDesTxt "Hit select Button")", {"expect", "text", "GarageDesTxt", "Hit select Button"}},
      {R"(store set name "s:two words")", {"store", "set", "name", "s:two words"}},
      {R"(echo "say \"hi\"" 'single quoted')", {"echo", "say \"hi\"", "single quoted"}},
      {R"(file put a.txt "line\nnext")", {"file", "put", "a.txt", "line\\nnext"}},
      {"expect field X.Dist #7", {"expect", "field", "X.Dist", "#7"}},
      {R"(expect text Label "")", {"expect", "text", "Label", ""}},
  };
  for (auto& c : cases) EXPECT_EQ(Runner::SplitWords(c.line), c.words) << c.line;
  EXPECT_THROW(Runner::SplitWords("echo \"open"), std::runtime_error);
}

class RunnerRun : public ::testing::Test {
 protected:
  App app{AppOptions{}};
  std::ostringstream out;
  Runner runner{app, out};
};

TEST_F(RunnerRun, CommandsThatCannotRunCountAsFailuresWithAReason) {
  runner.RunText(
      "# a comment\n"
      "frobnicate\n"
      "expect active MainMenuPanel\n"  // not launched yet
      "launch\n"
      "wait 2.1\n"
      "expect active NoSuchObject\n"
      "press GaragePanel/Btn_Next\n"  // inactive control
      "call MyGameManager.NoSuchOperation\n"
      "call MyGameManager.CarStats notanumber\n"
      "expect store Coins 10\n",
      "inline");
  EXPECT_EQ(runner.passed(), 1);
  EXPECT_EQ(runner.failed(), 6);
  const std::string text = out.str();
  for (const char* reason : {"unknown command frobnicate", "not running", "no object at NoSuchObject",
                             "is not active", "no entry point NoSuchOperation", "not an integer"})
    EXPECT_NE(text.find(reason), std::string::npos) << reason;
}

TEST_F(RunnerRun, PathsMustBeUniqueAndMayNameDeepDescendants) {
  runner.RunText(
      "store set review 5\n"
      "launch\n"
      "wait 2.1\n"
      "expect exists MainMenuPanel/Btn_Quit_Open\n"
      "expect exists Canvas/Btn_Quit_Open\n"      // at any depth below
      "expect exists QuitPanel/Btn_Quit_Yes\n"
      "expect active Btn_Quit_Open\n",
      "inline");
  EXPECT_EQ(runner.failed(), 0) << out.str();
  runner.RunLine("expect exists Btn_EnterExit");  // on the car and on the motorbike controls
  EXPECT_EQ(runner.failed(), 1);
  EXPECT_NE(out.str().find("2 objects match Btn_EnterExit"), std::string::npos);
  runner.RunLine("expect field MyGameManager.CurrentDummyCarNo !3");
  runner.RunLine("expect field MyGameManager._carsInGarageData[1].VehicleName \"Muscle V8\"");
  runner.RunLine("expect field MyGameManager.MainMenuPanel MainMenuPanel");
  runner.RunLine("set MyGameManager.CurrentDummyCarNo 2");
  runner.RunLine("expect field MyGameManager.CurrentDummyCarNo 2");
  runner.RunLine("expect field MainMenuPanel:Transform.position 0,0,0 ~0.001");
  EXPECT_EQ(runner.failed(), 1) << out.str();
}

}  // namespace
}  // namespace qm
