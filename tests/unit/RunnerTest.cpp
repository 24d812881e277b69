// The scenario runner's own rules: word splitting, counting, paths, and commands that cannot run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Runner.h"
#include "engine/audio/Audio.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/unit/PromoTestSupport.h"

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
      "joystick 0 1\n"  // no joystick on the main menu
      "hold Btn_NoSuchControl\n"
      "set ControlPanel.SpeedUp NoSuchKey\n"
      "expect store Coins 10\n",
      "inline");
  EXPECT_EQ(runner.passed(), 1);
  EXPECT_EQ(runner.failed(), 9);
  const std::string text = out.str();
  for (const char* reason : {"unknown command frobnicate", "not running", "no object at NoSuchObject",
                             "is not active", "no entry point NoSuchOperation", "not an integer",
                             "no on-screen joystick is shown", "unknown key or control Btn_NoSuchControl",
                             "not a value name or an integer: NoSuchKey"})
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

// Several components of one type on an object: the plain target is refused and says how to name
// each, an index names one, and a dump shows them all.
TEST_F(RunnerRun, SeveralComponentsOfOneTypeAreNamedByTheirIndex) {
  runner.RunText("launch\nwait 0.1\n", "inline");
  GameObject* box = app.runtime()->CreateGameObject("MusicBox");
  box->AddComponent<AudioSource>()->volume = 0.25f;
  auto* second = box->AddComponent<AudioSource>();
  struct Case {
    const char* line;
    const char* failure;  // "" when the command holds
  } cases[] = {
      {"expect field MusicBox:AudioSource.volume 0.25",
       "MusicBox has 2 AudioSource components; name one as MusicBox:AudioSource[0] to [1]"},
      {"expect field MusicBox:AudioSource[0].volume 0.25", ""},
      {"set MusicBox:AudioSource[1].volume 0.5", ""},
      {"expect field MusicBox:AudioSource[2].volume 1", "MusicBox has 2 AudioSource component(s), so AudioSource[2] names none"},
      {"expect field MusicBox:AudioSource[-1].volume 1", "bad component index in MusicBox:AudioSource[-1]"},
      {"expect field MusicBox:Transform.position 0,0,0", ""},
  };
  for (const Case& c : cases) {
    const int failedBefore = runner.failed();
    out.str("");
    runner.RunLine(c.line);
    EXPECT_EQ(runner.failed() - failedBefore, *c.failure ? 1 : 0) << c.line << "\n" << out.str();
    EXPECT_NE(out.str().find(c.failure), std::string::npos) << c.line << "\n" << out.str();
  }
  EXPECT_EQ(second->volume, 0.5f);
  out.str("");
  runner.RunLine("dump MusicBox");
  const nlohmann::json dump = nlohmann::json::parse(out.str());
  EXPECT_EQ(dump["components"]["AudioSource[0]"]["volume"], 0.25);
  EXPECT_EQ(dump["components"]["AudioSource[1]"]["volume"], 0.5);
  EXPECT_TRUE(dump["components"].contains("Transform"));
}

// A window whose oldest lines were dropped by the storage bound: what the kept lines settle passes
// or fails as usual, and what they cannot settle fails and says why, never passes unseen.
TEST_F(RunnerRun, AWindowThatLostLinesFailsWhatItCannotSettle) {
  Journal& journal = app.env().journal;
  journal.SetCapacity(64 * 1024);
  auto shots = [&](int from, int n) {
    for (int i = from; i < from + n; ++i) journal.Write(JournalEffect::AudioOneShot, {"Gun", "shot", i});
  };
  runner.RunLine("mark");
  ::testing::internal::CaptureStderr();
  shots(0, 10000);
  ::testing::internal::GetCapturedStderr();
  ASSERT_GT(journal.droppedBefore(), 0u);
  for (const char* line : {"expect event \"shot 9999\"",          // kept: holds
                           "expect eventcount \"Gun shot\" 5",      // more than 5 are kept: fails as usual
                           "expect noevent \"shot 9999\"",          // kept: fails as usual
                           "expect noevent \"shot 0\"",             // dropped: cannot tell
                           "expect event \"shot 0\"",               // dropped: cannot tell
                           "expect eventcount \"Gun shot\" 10000"}) // some dropped: cannot tell
    runner.RunLine(line);
  EXPECT_EQ(runner.passed(), 1);
  EXPECT_EQ(runner.failed(), 5);
  const std::string text = out.str();
  size_t told = 0;
  for (size_t at = text.find("cannot tell"); at != std::string::npos; at = text.find("cannot tell", at + 1)) ++told;
  EXPECT_EQ(told, 3u) << text;
  // A new mark starts a whole window again.
  runner.RunLine("mark");
  shots(20000, 10);
  runner.RunLine("expect noevent \"shot 0\"");
  runner.RunLine("expect eventcount \"Gun shot\" 10");
  EXPECT_EQ(runner.passed(), 3) << out.str();
}

// Every number a scenario gives is checked against what its command or destination can take:
// NaN, infinities and values out of range are refused with the file, the line and the reason, and
// change nothing.
TEST(RunnerNumbers, NumbersACommandCannotTakeAreRefusedWithFileLineAndReason) {
  test::TempDir profile;
  AppOptions options;
  options.profileDir = profile.path;
  App app(options);
  std::ostringstream out;
  Runner runner(app, out);
  runner.RunText("store set review 5\nfile put a.txt x\nlaunch\nwait 2.1\n", "setup.scn");
  ASSERT_EQ(runner.failed(), 0) << out.str();
  struct Case {
    const char *line, *reason;
  } cases[] = {
      {"wait nan", "wait must be a number from 0 to 86400, got nan (not a finite number)"},
      {"wait -1", "wait must be a number from 0"},
      {"wait 1e999", "(out of range)"},
      {"frames 99999999999", "frames must be a number from 0 to 1e+07"},
      {"settle -1", "settle must be a number from 0"},
      {"teleport MainMenuPanel nan nan nan", "X must be a number"},
      {"teleport MainMenuPanel 0 inf 0", "Y must be a number"},
      {"teleport MainMenuPanel 0 0 1e30", "Z must be a number from -1e+06 to 1e+06"},
      {"teleport MainMenuPanel 0 0 0 nan", "YAW must be a number"},
      {"axis Horizontal nan", "the axis value must be a number from -1e+06 to 1e+06"},
      {"adnet latency nan", "adnet latency takes a number of seconds"},
      {"file age a.txt nan", "DAYS must be a number"},
      {"set MyGameManager.DragSaver inf", "not a number the field can hold (not a finite number): inf"},
      {"set Time.timeScale nan", "not a number the field can hold (not a finite number): nan"},
      {"set MyGameManager.DragSaver 1e39", "not a number the field can hold (out of range): 1e39"},
      {"set MyGameManager.CurrentDummyCarNo 2147483648", "not an integer the field can hold (out of range)"},
      {"call MyGameManager.UpdateCashInBank 2147483648", "an integer out of the range of the parameter: 2147483648"},
      {"call MyGameManager.UpdateCashInBank -2147483649", "an integer out of the range of the parameter"},
      {"store set Coins 2147483648", "store values are 32-bit integers"},
      {"expect field MyGameManager.DragSaver 0 ~nan", "the tolerance must be a number"},
      {"steps nan", "steps must be a number from 0 to 1e+07"},
      // A value the field cannot be compared with fails as a command, negated or not.
      {"expect field MyGameManager.DragSaver abc", "not a number to compare with: abc"},
      {"expect field MyGameManager.CurrentDummyCarNo !abc", "not a number to compare with: abc"},
      {"expect field MyGameManager.isPlayerInVehicle !yes", "not a boolean to compare with: yes"},
      {"expect field MyGameManager.Dist !7", "a list is compared as #N or [v1;v2;...], got 7"},
  };
  for (const Case& c : cases) {
    out.str("");
    const int failedBefore = runner.failed();
    runner.RunText(c.line, "bad.scn");
    EXPECT_EQ(runner.failed(), failedBefore + 1) << c.line;
    EXPECT_NE(out.str().find(std::string("bad.scn:1: ") + c.line + "\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(c.reason), std::string::npos) << out.str();
  }
  out.str("");
  runner.RunText(
      "expect store Coins 10\n"
      "expect field MyGameManager.DragSaver 0\n"
      "expect field MyGameManager.CurrentDummyCarNo 0\n"
      "expect field MainMenuPanel:Transform.position 0,0,0\n"
      "expect field Time.timeScale 1\n",
      "after.scn");
  EXPECT_EQ(runner.failed(), static_cast<int>(std::size(cases))) << out.str();
}

// `steps N` runs exactly N physics steps, also where a frame would run two (30 frames a second), and
// gives up with a reason where no step can run.
TEST(RunnerSteps, ExactlyTheStepsAskedForOrAReason) {
  AppOptions options;
  options.fps = 30;
  App app(options);
  std::ostringstream out;
  Runner runner(app, out);
  runner.RunText("store set review 5\nlaunch\nwait 2.1\n", "steps.scn");  // in the game scene
  auto count = [&] { return app.runtime()->GetModule<PhysicsWorld>().stepCount(); };
  for (long long n : {1, 1, 1, 2, 3, 0, 5}) {
    const long long before = count();
    runner.RunLine("steps " + std::to_string(n));
    EXPECT_EQ(count() - before, n);
  }
  // Time already owed to physics is still stepped; then nothing more can run.
  runner.RunLine("set Time.timeScale 0");
  runner.RunLine("steps 3");
  EXPECT_EQ(runner.failed(), 1);
  EXPECT_NE(out.str().find("no physics step ran in 10 s of frames (Time.timeScale 0"), std::string::npos) << out.str();
  runner.RunLine("set Time.timeScale 1");
  const long long before = count();
  runner.RunLine("steps 4");
  EXPECT_EQ(count() - before, 4);
  EXPECT_EQ(runner.failed(), 1) << out.str();
}

// `store lock` stands for another program holding the store: the runner's own writes then fail.
TEST(RunnerNumbers, AStoreWriteThatIsNotKeptIsAFailedCommand) {
  test::TempDir profile;
  AppOptions options;
  options.profileDir = profile.path;
  App app(options);
  std::ostringstream out;
  Runner runner(app, out);
  runner.RunText("store set Coins 3\nstore lock\nstore set Coins 4\nstore clear\nstore unlock\nexpect store Coins 3\n",
                 "lock.scn");
  EXPECT_EQ(runner.passed(), 1);
  EXPECT_EQ(runner.failed(), 2) << out.str();
  EXPECT_NE(out.str().find("lock.scn:3: store set Coins 4\n    the store cannot be written: store.db is locked"),
            std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace qm
