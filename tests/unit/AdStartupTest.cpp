// The advertising part of the game scene: the consent panel, the app-open advert on resume and the
// analytics start-up, built by the scene's own advertising content.
#include <gtest/gtest.h>

#include "ads/AdmobManager.h"
#include "ads/AdsPersonlize.h"
#include "ads/testingss.h"
#include "engine/packages/AdNetwork.h"
#include "engine/store/Store.h"
#include "engine/ui/UI.h"
#include "scenes/Scenes.h"
#include "tests/unit/AdTestKit.h"

namespace qm {
namespace {

// Every Launch builds a new runtime on the same environment, so the store, the settings and the
// journal carry over as they would between two starts of the game. Tests that need a fresh start
// clear them, and tests that count journal lines take a mark first.
class AdStartupTest : public testing::AdWorld {
 protected:
  // Launches a game scene that holds only the advertising content.
  void Launch() {
    // The old runtime must be gone before the new one is built. Assigning alone would construct
    // the second while the first still lives on the same environment.
    rt.reset();
    rt = std::make_unique<Runtime>(env);
    rt->RegisterScene({1, "GameScene", [](Runtime& r) {
                         GameSceneContext ctx{r};
                         ctx.canvas = r.CreateGameObject("Canvas");
                         ctx.canvas->AddComponent<Canvas>();
                         BuildAdvertising(ctx);
                       }});
    rt->LoadSceneImmediately(1);
    Frames(1);
  }
  // Inactive objects are found too, which lets Active report a hidden one as false. Objects
  // already marked for destruction are skipped, so a dying namesake is not returned.
  GameObject* Object(const std::string& name) {
    for (auto& go : rt->objects())
      if (go->name == name && !go->IsDestroyRequested()) return go.get();
    ADD_FAILURE() << "no object " << name;
    return nullptr;
  }
  bool Active(const std::string& name) { return Object(name)->activeInHierarchy(); }
  // The whole parent chain must be active, so a button inside a closed panel counts as
  // unreachable, as it would be for a player.
  void Press(const std::string& name) {
    GameObject* go = Object(name);
    ASSERT_TRUE(go->activeInHierarchy()) << name << " cannot be pressed";
    std::string error;
    ASSERT_TRUE(go->GetComponent<Button>()->Press(&error)) << error;
  }
};

// A stored npa of 0 means personalised adverts and 1 means not. Pressing Continue without choosing
// stores 1, and otherwise the last press wins: personalised, not, personalised gives 0.
TEST_F(AdStartupTest, ConsentTogglesStoreTheLastChoiceOnContinue) {
  struct Case {
    std::vector<const char*> choices;
    int npa;
  } cases[] = {{{}, 1},
               {{"Btn_PersonalisedadsSet"}, 0},
               {{"Btn_PersonalisedadsSet", "Btn_UnPersonalisedadsSet"}, 1},
               {{"Btn_UnPersonalisedadsSet", "Btn_PersonalisedadsSet"}, 0},
               {{"Btn_PersonalisedadsSet", "Btn_UnPersonalisedadsSet", "Btn_PersonalisedadsSet"}, 0}};
  for (const Case& c : cases) {
    // A stored answer keeps the panel away at the next launch, so each case has to begin with an
    // empty store.
    Store::Of(env).DeleteAll();
    Launch();
    ASSERT_TRUE(Active("AdsPersonlize"));
    EXPECT_TRUE(Active("AdPanel"));
    EXPECT_FALSE(Active("settingBar"));
    Press("Btn_Manage");
    for (const char* choice : c.choices) Press(choice);
    const bool personalised = c.npa == 0;
    // Both bars and both texts already follow the current choice before Continue is pressed.
    EXPECT_EQ(Active("Personlisedbar"), personalised);
    EXPECT_EQ(Active("Unpersonlisedbar"), !personalised);
    EXPECT_EQ(Active("AcceptText"), personalised);
    EXPECT_EQ(Active("DeclineText"), !personalised);
    Press("Btn_Continue");
    // The default of -1 is neither choice, so a value that was not written fails the check.
    EXPECT_EQ(Store::Of(env).GetInt("npa", -1), c.npa) << c.choices.size() << " choices";
    EXPECT_EQ(Store::Of(env).GetInt("PolicyCheck", -1), 1);
    EXPECT_FALSE(Active("AdsPersonlize"));
  }
}

TEST_F(AdStartupTest, ManageOpensAndClosesTheSettingsArea) {
  Launch();
  Press("Btn_Manage");
  EXPECT_TRUE(Active("settingBar"));
  Press("Btn_Manage");
  EXPECT_FALSE(Active("settingBar"));
}

// The consent value is read at start-up. Continue stores 0, but a request in the same session
// still sends 1; only the relaunch sends 0.
TEST_F(AdStartupTest, TheStoredChoiceReachesRequestsFromTheNextStartAndThePanelStaysAway) {
  Launch();
  Press("Btn_Manage");
  Press("Btn_PersonalisedadsSet");
  size_t mark = Mark();
  Press("Btn_Continue");
  Settle();
  AdmobManager::instance->RequestRewardedVideo();
  EXPECT_EQ(Events("ad-request", mark), std::vector<std::string>{"ad-request rewarded 2 " +
                                                                 env.settings.Get("ad_unit_rewarded_2") + " npa=1"})
      << "this start still sends the value it read";

  // A new mark leaves out the first start's requests, so the seven counted below belong to the
  // relaunch alone.
  mark = Mark();
  Launch();
  EXPECT_FALSE(Active("AdsPersonlize"));
  std::vector<std::string> requests = Events("ad-request", mark);
  ASSERT_EQ(requests.size(), 7u);
  for (const std::string& line : requests) {
    // Requests for this kind carry no npa extra, hence the dash. Both endings are five characters
    // long, so one substr serves every line.
    const bool rewardedInterstitial = line.rfind("ad-request rewardedinterstitial", 0) == 0;
    EXPECT_EQ(line.substr(line.size() - 5), rewardedInterstitial ? "npa=-" : "npa=0") << line;
  }
}

// A slash is added only where the base address lacks one: the second row ends in a slash and does
// not get another. The flag picks the page name.
TEST_F(AdStartupTest, PrivacyPolicyOpensThePageUnderTheConfiguredAddress) {
  struct Case {
    const char* base;
    bool maker;
    const char* url;
  } cases[] = {{"https://example.com", true, "https://example.com/privacy.html"},
               {"https://example.com/legal/", true, "https://example.com/legal/privacy.html"},
               {"https://example.com", false, "https://example.com/zelt-privacy.html"}};
  for (const Case& c : cases) {
    env.settings.Set("privacy_url", c.base);
    Launch();
    // The flag is changed after the scene is built and still takes effect, so it is read when the
    // button is pressed.
    Object("AdsPersonlize")->GetComponent<AdsPersonlize>()->IsThisZarnok = c.maker;
    const size_t mark = Mark();
    Press("Btn_OnClickPrivacyPolicy");
    EXPECT_EQ(Events("open-url", mark), std::vector<std::string>{std::string("open-url ") + c.url});
  }
}

// The first resume comes before the load has finished and shows nothing. It brings no extra load
// either: the total of 2 is the one at launch and the one after closing.
TEST_F(AdStartupTest, AppOpenAdvertShowsOnResumeButNotOnPause) {
  Launch();
  EXPECT_EQ(Events("appopen-load").size(), 1u);
  rt->SetPaused(true);
  rt->SetPaused(false);
  EXPECT_TRUE(Events("appopen-show").empty()) << "not loaded yet";
  Settle();
  rt->SetPaused(true);
  EXPECT_TRUE(Events("appopen-show").empty());
  rt->SetPaused(false);
  EXPECT_EQ(Events("appopen-show").size(), 1u);
  rt->GetModule<AdNetwork>().EndShow(false);
  Settle();
  EXPECT_EQ(Events("appopen-load").size(), 2u);
}

TEST_F(AdStartupTest, AnalyticsSwitchesCollectionOnWhateverTheDependencyStatus) {
  for (DependencyStatus status : {DependencyStatus::Available, DependencyStatus::UnavailableUpdaterequired}) {
    // The environment is shared by both passes, so the first pass's lines would spoil the exact
    // counts of the second.
    env.journal.Clear();
    env.log.Clear();
    rt.reset();
    rt = std::make_unique<Runtime>(env);
    // The status has to be in place before the component's first frame, which starts the check;
    // the answer comes one frame later.
    rt->GetModule<AnalyticsService>().deviceStatus = status;
    auto* analytics = rt->CreateGameObject("AdmobManager")->AddComponent<testingss>();
    Frames(1);
    EXPECT_EQ(analytics->app, nullptr) << "the check answers later";
    Frames(1);
    EXPECT_EQ(LogLines("asadddddddddddddddddddddddddddd"), 1);
    EXPECT_EQ(Events("analytics-collection"), std::vector<std::string>{"analytics-collection on"});
    // Collection is switched on either way. The status decides only whether app is set or the
    // error is logged.
    const bool available = status == DependencyStatus::Available;
    EXPECT_EQ(analytics->app != nullptr, available);
    EXPECT_EQ(LogCount("Could not resolve all analytics dependencies: UnavailableUpdaterequired"), available ? 0 : 1);
  }
}

}  // namespace
}  // namespace qm
