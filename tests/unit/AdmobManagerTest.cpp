// The ad manager over the simulated network: start-up requests and consent, interstitial covers,
// banner rotation, test identifiers, rewards and the single instance.
#include <gtest/gtest.h>

#include "ads/AdmobManager.h"
#include "engine/core/Time.h"
#include "engine/packages/AdNetwork.h"
#include "engine/store/Store.h"
#include "game/MyGameManager.h"
#include "tests/unit/AdTestKit.h"

namespace qm {
namespace {

// Each test runs the manager on its own in-memory environment and reads the outcome from the
// journal, the log and the public slots. The usual path is MakeGameManager where a panel or coins
// matter, then MakeAds, then a frame or Settle so that start-up requests are out or answered, then
// a mark, an action and the events since that mark. The store, journal and log belong to the
// environment and outlive a runtime, while the slot cursors are statics, so tests that swap
// runtimes clear or overwrite what the last one left.
class AdmobManagerTest : public testing::AdWorld {
 protected:
  // Points into the current runtime's objects, so it dangles after rt.reset() until MakeAds runs
  // again.
  AdmobManager* ads = nullptr;
  MyGameManager* gm = nullptr;

  // The manager with slot identifiers b0.., i0.., r0.., ri0..; its start-up runs in the next frame.
  AdmobManager* MakeAds(bool testAds = false) {
    ads = rt->CreateGameObject("AdmobManager")->AddComponent<AdmobManager>();
    // Rows are advert kinds and columns are slots, in the order of the prefix array: ids[1][2] is
    // the third interstitial field and receives "i2". The two orders must stay in step.
    std::string* ids[4][3] = {
        {&ads->ANDROID_BannerId0, &ads->ANDROID_BannerId1, &ads->ANDROID_BannerId2},
        {&ads->ANDROID_InterstitialId0, &ads->ANDROID_InterstitialId1, &ads->ANDROID_InterstitialId2},
        {&ads->ANDROID_RewardedIdMy0, &ads->ANDROID_RewardedIdMy1, &ads->ANDROID_RewardedIdMy2},
        {&ads->ANDROID_RewardedInterstitialId0, &ads->ANDROID_RewardedInterstitialId1,
         &ads->ANDROID_RewardedInterstitialId2}};
    const char* prefix[4] = {"b", "i", "r", "ri"};
    for (int k = 0; k < 4; ++k)
      for (int n = 0; n < 3; ++n) *ids[k][n] = prefix[k] + std::to_string(n);
    // Start-up has not run yet, so a test can still override these fields between MakeAds and the
    // next frame.
    ads->bannerAdPosition = AdPosition::Bottom;
    ads->loadBannerInStart = true;
    ads->testAds = testAds;
    return ads;
  }

  // A game manager with the two panels the adverts touch.
  MyGameManager* MakeGameManager() {
    // CoverShown and the panel checks read through gm, so a test must call this before using them.
    gm = rt->CreateGameObject("MyGameManager")->AddComponent<MyGameManager>();
    GameObject* cover = rt->CreateGameObject("LoadingAdvert");
    cover->SetActive(false);
    gm->LoadingAdvert = cover;
    gm->watchAdPanel = rt->CreateGameObject("watchAdPanel");
    return gm;
  }

  bool CoverShown() const { return gm->LoadingAdvert->activeSelf(); }
  // An absent key reads as 10, so tests compare with a value taken before the action instead of a
  // fixed total.
  int Coins() { return Store::Of(env).GetInt("Coins", 10); }
};

TEST_F(AdmobManagerTest, StartUpRequestsCarryTheStoredConsentExceptTheRewardedInterstitial) {
  struct Case {
    const char* stored;  // nullptr: never written
    const char* sent;
  } cases[] = {{nullptr, "1"}, {"0", "0"}, {"1", "1"}, {"7", "1"}, {"-1", "1"}};
  for (const Case& c : cases) {
    // The old runtime goes first, so whatever its teardown journals is cleared with the rest. The
    // store lives in the environment and would otherwise carry the previous case's npa into the
    // next one.
    rt.reset();
    env.journal.Clear();
    env.log.Clear();
    Store::Of(env).DeleteAll();
    rt = std::make_unique<Runtime>(env);
    // Written before the manager's first frame, because start-up reads the consent then. The null
    // case skips the write, which tests an absent key as opposed to a stored 0.
    if (c.stored) Store::Of(env).SetInt("npa", std::stoi(c.stored));
    MakeAds();
    Frames(1);
    const std::string npa = std::string(" npa=") + c.sent;
    EXPECT_EQ(Events("ad-"), (std::vector<std::string>{
                                 "ad-init", "ad-request interstitial 0 i0" + npa, "ad-request interstitial 1 i1" + npa,
                                 "ad-request interstitial 2 i2" + npa, "ad-request rewarded 0 r0" + npa,
                                 "ad-request rewarded 1 r1" + npa, "ad-request rewarded 2 r2" + npa,
                                 "ad-request rewardedinterstitial 0 ri0 npa=-"}))
        << "stored npa " << (c.stored ? c.stored : "absent");
    EXPECT_EQ(ads->NpaValue, std::stoi(c.sent));
    // Start-up requests slots 0, 1 and 2 in turn and leaves each cursor on the last one. Later
    // tests rely on this 2.
    EXPECT_EQ(AdmobManager::intersNo, 2);
    EXPECT_EQ(AdmobManager::rewardBasedVideoNo, 2);
    // The && chain binds before the ?:, so 7 and -1 expect one warning each, while an absent
    // value, 0 and 1 expect none. An absent value is sent as 1 without complaint.
    EXPECT_EQ(LogCount("is neither 0 nor 1"), c.stored && std::string(c.stored) != "0" && std::string(c.stored) != "1" ? 1 : 0);
  }
}

TEST_F(AdmobManagerTest, StartUpBannerNeedsYesprivacyAndLoadBannerInStart) {
  struct Case {
    int yesprivacy;
    bool loadBannerInStart;
    bool requested;
  } cases[] = {{0, true, false}, {1, false, false}, {1, true, true}, {2, true, false}};
  // The store is not cleared here; each case overwrites yesprivacy instead. The value 2 shows that
  // only exactly 1 lets the banner through, not any non-zero number.
  for (const Case& c : cases) {
    rt.reset();
    env.journal.Clear();
    rt = std::make_unique<Runtime>(env);
    Store::Of(env).SetInt("yesprivacy", c.yesprivacy);
    MakeAds()->loadBannerInStart = c.loadBannerInStart;
    Frames(1);
    EXPECT_EQ(Events("ad-request banner").size(), c.requested ? 1u : 0u)
        << "yesprivacy " << c.yesprivacy << " loadBannerInStart " << c.loadBannerInStart;
  }
}

TEST_F(AdmobManagerTest, ShowInterstitialShowsTheFirstLoadedSlotBehindARealTimeCoverAndReloadsIt) {
  MakeGameManager();
  MakeAds()->ANDROID_InterstitialId0 = "";  // slot 0 never loads
  Settle();
  ASSERT_TRUE(ads->interstitial0);
  ASSERT_FALSE(ads->interstitial0->IsLoaded());
  // With the scale at zero, scaled time stands still, so a cover timed by it would never come
  // down.
  Time::SetTimeScale(0);  // a paused game does not hold the cover up
  const size_t mark = Mark(), logMark = LogMark();
  ads->ShowInterstitial();
  EXPECT_EQ(LogLines("Interstitial", logMark), 1);
  EXPECT_EQ(LogLines("<color=red>Show: </color> 1", logMark), 1);
  EXPECT_TRUE(CoverShown());
  // Counted from the call, the waits add up to 1.9, 2.05, 2.95, 3.05, 4.95 and 5.05 seconds. Each
  // pair brackets one step: the advert shows at about 2 s, the cover drops at about 3 s and the
  // reload goes out at about 5 s.
  Wait(1.9);
  EXPECT_TRUE(Events("ad-show", mark).empty());
  Wait(0.15);
  EXPECT_EQ(Events("ad-show", mark), std::vector<std::string>{"ad-show interstitial 1"});
  Wait(0.9);
  EXPECT_TRUE(CoverShown());
  Wait(0.1);
  EXPECT_FALSE(CoverShown());
  Wait(1.9);
  EXPECT_TRUE(Events("ad-request", mark).empty());
  Wait(0.1);
  EXPECT_EQ(Events("ad-request", mark), std::vector<std::string>{"ad-request interstitial 1 i1 npa=1"});
  // Start-up left the cursor at 2; showing slot 1 moves it there, so the reload goes to the slot
  // that was used up.
  EXPECT_EQ(AdmobManager::intersNo, 1);
  EXPECT_EQ(LogLines("<color=red>Request: </color> 1", logMark), 1);
  EXPECT_EQ(LogLines("HandleInterstitialOpened event received", logMark), 1);
}

TEST_F(AdmobManagerTest, ShowInterstitialWithNothingLoadedRequestsTheCursorSlotAndShowsNothing) {
  MakeGameManager();
  // Set before the manager starts, so that all three start-up interstitials fail.
  AdNetworkControl::Of(env).fill["interstitial"] = false;
  MakeAds();
  Settle();
  EXPECT_EQ(LogLines("HandleInterstitialFailedToLoad event received with message: "), 3);
  const size_t mark = Mark();
  ads->ShowInterstitial();
  EXPECT_FALSE(CoverShown());
  // Six seconds outlast the roughly five that a successful show and reload take, so a late show or
  // a second request would be caught.
  Wait(6);
  EXPECT_EQ(Events("ad-request", mark), std::vector<std::string>{"ad-request interstitial 2 i2 npa=1"});
  EXPECT_TRUE(Events("ad-show", mark).empty());
  EXPECT_EQ(AdmobManager::intersNo, 2) << "interstitials do not rotate on failure";
}

TEST_F(AdmobManagerTest, FailingBannersCycleThroughTheThreeSlotsUntilOneFills) {
  AdNetworkControl::Of(env).fill["banner"] = false;
  Store::Of(env).SetInt("yesprivacy", 1);
  MakeAds();
  // The start-up request plus one after each of seven failures makes eight. Request n, counted
  // from 0, uses slot n % 3, so the last expected one is 7 % 3 = 1.
  Wait(0.5 * 7 + 0.1);  // seven failed answers
  std::vector<std::string> requests;
  for (const std::string& line : Events("ad-request banner")) requests.push_back(line);
  ASSERT_GE(requests.size(), 8u);
  const char* expected[] = {"0 b0", "1 b1", "2 b2", "0 b0", "1 b1", "2 b2", "0 b0", "1 b1"};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(requests[i], std::string("ad-request banner ") + expected[i] + " npa=1");
  // Slot 0 is requested at positions 0, 3 and 6, and the last two of these find an old view to
  // drop.
  EXPECT_GE(Events("ad-destroy banner 0").size(), 2u) << "a revisited slot drops its old view";

  AdNetworkControl::Of(env).fill["banner"] = true;
  // Settle fails if the manager stays busy, so an endless retry cycle would already show here. The
  // two seconds below leave room for about four more half-second answers.
  Settle();
  EXPECT_EQ(Events("ad-show banner").size(), 1u);
  const size_t count = Events("ad-request banner").size();
  Wait(2);
  EXPECT_EQ(Events("ad-request banner").size(), count) << "a filled banner stops the cycle";
}

TEST_F(AdmobManagerTest, TestModeUsesPublishedIdentifiersExceptForRewardedInterstitials) {
  MakeAds(/*testAds=*/true);
  Frames(1);
  const std::string i = AdmobManager::kTestInterstitialId, r = AdmobManager::kTestRewardedId;
  EXPECT_EQ(Events("ad-request"), (std::vector<std::string>{
                                      "ad-request interstitial 0 " + i + " npa=1",
                                      "ad-request interstitial 1 " + i + " npa=1",
                                      "ad-request interstitial 2 " + i + " npa=1", "ad-request rewarded 0 " + r + " npa=1",
                                      "ad-request rewarded 1 " + r + " npa=1", "ad-request rewarded 2 " + r + " npa=1",
                                      "ad-request rewardedinterstitial 0 ri0 npa=-"}));
  // Taken after the start-up frame. No banner was requested there because yesprivacy was never
  // stored, so the three requests below are the only ones.
  const size_t mark = Mark();
  ads->RequestBanner();
  AdmobManager::bannerNo = 1;
  ads->RequestBanner(AdSize::Leaderboard, AdPosition::Top, false);
  AdmobManager::bannerNo = 2;
  // This overload ignores test mode and sends b2. Its size and position lose their fractions:
  // 300.9 by 90.2 becomes 300 by 90, and x 12.7 becomes 12.
  ads->RequestBanner(Vector2{300.9f, 90.2f}, Vector2{12.7f, 40.0f});  // always the slot's own unit
  const std::string b = AdmobManager::kTestBannerId;
  EXPECT_EQ(Events("ad-request", mark),
            (std::vector<std::string>{"ad-request banner 0 " + b + " npa=1", "ad-request banner 1 " + b + " npa=1",
                                      "ad-request banner 2 b2 npa=1"}));
  EXPECT_EQ(ads->bannerView2->size(), AdSize::Custom(300, 90));
  EXPECT_EQ(ads->bannerView2->x(), 12);
}

TEST_F(AdmobManagerTest, BannerPresetsMapToLibrarySizes) {
  struct Case {
    BannerAdSizes preset;
    AdSize size;
  } cases[] = {{BannerAdSizes::StandardBanner_320x50, AdSize::Banner},
               {BannerAdSizes::LargeBanner_320x100, AdSize::Custom(320, 100)},
               {BannerAdSizes::IABMediumRectangle_300x250, AdSize::MediumRectangle},
               {BannerAdSizes::IABBanner_468x60, AdSize::IABBanner},
               {BannerAdSizes::Leaderboard_728x90, AdSize::Leaderboard},
               {BannerAdSizes::SmartBanner, AdSize::SmartBanner}};
  MakeAds();
  Frames(1);
  // No frame runs inside the loop, so no answer arrives to move the cursor, and each request
  // replaces the view in slot 0.
  for (const Case& c : cases) {
    ads->bannerAdsize = c.preset;
    ads->RequestBanner();
    ASSERT_TRUE(ads->bannerView0);
    EXPECT_EQ(ads->bannerView0->size(), c.size) << static_cast<int>(c.preset);
  }
  // 9 lies outside the presets. The slot must keep the same view, which shows that the old one is
  // not dropped before the preset is checked.
  ads->bannerAdsize = static_cast<BannerAdSizes>(9);
  auto before = ads->bannerView0;
  ads->RequestBanner();
  EXPECT_EQ(ads->bannerView0, before) << "an unknown preset requests nothing";
  EXPECT_EQ(LogCount("Banner size preset 9 is unknown"), 1);
}

TEST_F(AdmobManagerTest, BannerDisplayActsOnTheFirstSlotHoldingAView) {
  MakeAds();
  Frames(1);
  size_t logMark = LogMark(), mark = Mark();
  ads->HideBannerAd();
  ads->ShowBannerAd();
  ads->DestroyBannerAd();
  EXPECT_TRUE(Events("ad-", mark).empty());
  EXPECT_EQ(LogLines("Banner Hidden", logMark), 0) << "nothing happens without a view";

  // Requesting with the cursor at 1 leaves slot 0 empty, so the calls below have to look past it
  // to find a view.
  AdmobManager::bannerNo = 1;
  ads->RequestBanner();
  Settle();
  mark = Mark();
  ads->HideBannerAd();
  ads->ShowBannerAd();
  ads->DestroyBannerAd();
  ads->HideBannerAd();  // the slot still holds the destroyed view
  EXPECT_EQ(Events("ad-", mark),
            (std::vector<std::string>{"ad-hide banner 1", "ad-show banner 1", "ad-destroy banner 1"}));
  // Both hides are logged, but only the first reaches the journal, since the view was destroyed by
  // the second. The mark dates from before the calls without a view, which added nothing.
  EXPECT_EQ(LogLines("Banner Hidden", logMark), 2);
  EXPECT_TRUE(ads->bannerView1->isDestroyed());
}

TEST_F(AdmobManagerTest, RequestBannerWithHideHidesTheFirstView) {
  MakeAds();
  Frames(1);
  ads->RequestBanner(AdSize::Banner, AdPosition::Top, true);
  // The hide came straight after the request; settling lets the load answer arrive afterwards,
  // when it must not bring the banner back.
  Settle();
  EXPECT_EQ(Events("ad-hide banner 0").size(), 1u);
  EXPECT_TRUE(Events("ad-show banner").empty()) << "hidden before it loaded";
}

TEST_F(AdmobManagerTest, WatchedRewardedVideoPaysOnceAndMakesThreeRequestsForItsSlot) {
  MakeGameManager();
  MakeAds();
  Settle();
  const int before = Coins();
  const size_t mark = Mark(), logMark = LogMark();
  gm->WatchVideoAdForFreeCash();
  EXPECT_EQ(Events("ad-show", mark), std::vector<std::string>{"ad-show rewarded 0"});
  // The cursor moves from 2, where start-up left it, to the slot being shown, and the requests
  // that follow go to that slot.
  EXPECT_EQ(AdmobManager::rewardBasedVideoNo, 0);
  EXPECT_EQ(LogLines("<color=red>Rewarded Video Show: </color> 0", logMark), 1);
  Frames(2);
  // The show stays open until the test ends it; true means watched to the end. The next frame lets
  // the reward and the close take effect.
  ASSERT_TRUE(rt->GetModule<AdNetwork>().EndShow(true));
  Frames(1);
  EXPECT_EQ(Coins(), before + 100);
  EXPECT_FALSE(gm->watchAdPanel->activeSelf());
  // An advert closed early makes one such request, as the next test shows, so a paid one adds two
  // more for the same slot.
  EXPECT_EQ(Events("ad-request", mark), std::vector<std::string>(3, "ad-request rewarded 0 r0 npa=1"));
  EXPECT_EQ(LogLines("Reward", logMark), 1);
  EXPECT_EQ(LogLines("HandleRewardedAdClosed event received", logMark), 1);
}

TEST_F(AdmobManagerTest, ClosedRewardedVideoPaysNothing) {
  MakeGameManager();
  MakeAds();
  Settle();
  const int before = Coins();
  const size_t mark = Mark();
  ads->ShowRewardBasedVideo();
  rt->GetModule<AdNetwork>().EndShow(false);
  Frames(1);
  EXPECT_EQ(Coins(), before);
  // The panel was created active and only the reward path hides it, so it stays up after an early
  // close.
  EXPECT_TRUE(gm->watchAdPanel->activeSelf());
  EXPECT_EQ(Events("ad-request", mark).size(), 1u);
}

TEST_F(AdmobManagerTest, ShowRewardBasedVideoWithoutNetworkDoesNothing) {
  MakeGameManager();
  MakeAds();
  Settle();
  // Cut only after everything has loaded, so the refusal comes from the missing network and not
  // from an empty slot.
  env.networkReachable = false;
  const size_t mark = Mark(), logMark = LogMark();
  ads->ShowRewardBasedVideo();
  Settle();
  EXPECT_TRUE(Events("ad-", mark).empty());
  EXPECT_EQ(env.log.written(), logMark);
}

TEST_F(AdmobManagerTest, WithoutARewardedVideoTheRewardedInterstitialShowsAndPaysThroughGiveReward) {
  MakeGameManager();
  AdNetworkControl::Of(env).fill["rewarded"] = false;
  MakeAds();
  Settle();
  EXPECT_EQ(AdmobManager::rewardBasedVideoNo, 2) << "three failures advance the cursor 2 -> 0 -> 1 -> 2";
  const int before = Coins();
  const size_t mark = Mark(), logMark = LogMark();
  ads->ShowRewardBasedVideo();
  EXPECT_EQ(Events("ad-show", mark), std::vector<std::string>{"ad-show rewardedinterstitial 0"});
  Frames(1);
  rt->GetModule<AdNetwork>().EndShow(true);
  Frames(1);
  EXPECT_EQ(Coins(), before + 100);
  EXPECT_EQ(LogLines("Rewarded interstitial ad has presented.", logMark), 1);
  EXPECT_EQ(LogLines("Rewarded interstitial ad has received a paid event.", logMark), 1);
  EXPECT_EQ(LogLines("Rewarded interstitial ad has dismissed presentation.", logMark), 1);
  // The rewarded cursor is back at 2 after three failures, so the request made on payment goes to
  // slot 2.
  EXPECT_EQ(Events("ad-request rewarded 2", mark).size(), 1u) << "only the game manager's request";

  // The used advert stays in its slot; showing it again fails and moves on to the next slot.
  const size_t again = Mark();
  ads->ShowRewardBasedVideo();
  Frames(1);
  // The log mark predates the first show, so a count of one also proves that the first show did
  // not fail.
  EXPECT_EQ(LogLines("Rewarded interstitial ad has failed to present.", logMark), 1);
  EXPECT_EQ(AdmobManager::rewardInterBasedVideoNo, 1);
  EXPECT_EQ(Events("ad-request", again), std::vector<std::string>{"ad-request rewardedinterstitial 1 ri1 npa=-"});
}

TEST_F(AdmobManagerTest, WithNothingHeldShowRewardBasedVideoRequestsARewardedInterstitial) {
  AdNetworkControl::Of(env).fill["rewarded"] = false;
  AdNetworkControl::Of(env).fill["rewardedinterstitial"] = false;
  MakeAds();
  Settle();
  EXPECT_FALSE(ads->rewardedInterstitialAd0) << "a failed load leaves the slot empty";
  const size_t mark = Mark();
  ads->ShowRewardBasedVideo();
  // Slot 0 again: a failed load leaves this cursor alone, whereas a failed show moves it on, as
  // the previous test checks.
  EXPECT_EQ(Events("ad-", mark), std::vector<std::string>{"ad-request rewardedinterstitial 0 ri0 npa=-"});
}

TEST_F(AdmobManagerTest, ShowRewardedInterstitialAdShowsTheFirstHeldSlot) {
  // Filling is off during start-up so that slot 0 stays empty, then on again so that only slot 1
  // gets an advert.
  AdNetworkControl::Of(env).fill["rewardedinterstitial"] = false;
  MakeAds();
  Settle();
  AdNetworkControl::Of(env).fill["rewardedinterstitial"] = true;
  AdmobManager::rewardInterBasedVideoNo = 1;
  ads->RequestRewardedInterstitialVideo();
  EXPECT_EQ(ads->adUnitId, "ri1");
  Settle();
  const size_t mark = Mark();
  ads->ShowRewardedInterstitialAd();
  EXPECT_EQ(Events("ad-show", mark), std::vector<std::string>{"ad-show rewardedinterstitial 1"});
}

TEST_F(AdmobManagerTest, OutOfRangeCursorsRequestNothing) {
  MakeAds();
  Frames(1);
  const size_t mark = Mark();
  // Valid cursors are 0 to 2. The cases cover one past the end, a negative value and one further
  // out, and each request method must refuse before it touches a slot.
  AdmobManager::bannerNo = 3;
  AdmobManager::intersNo = -1;
  AdmobManager::rewardBasedVideoNo = 5;
  AdmobManager::rewardInterBasedVideoNo = 3;
  ads->RequestBanner();
  ads->RequestInterstitial(false);
  ads->RequestRewardedVideo();
  ads->RequestRewardedInterstitialVideo();
  EXPECT_TRUE(Events("ad-", mark).empty());
}

// The game scene holds one ad manager; a reloaded copy destroys itself and the first survives.
TEST_F(AdmobManagerTest, TheFirstManagerSurvivesSceneReloadsAndCopiesDestroyThemselves) {
  // Each load runs MakeAds and so overwrites ads. After the reload that pointer refers to the
  // copy, which is why the test keeps the first manager separately.
  rt->RegisterScene({1, "GameScene", [this](Runtime&) { MakeAds(); }});
  rt->LoadSceneImmediately(1);
  AdmobManager* first = AdmobManager::instance;
  ASSERT_NE(first, nullptr);
  Settle();
  rt->LoadScene(1);
  Frames(2);
  int live = 0;
  // A copy marked for destruction may still be in the list, so it is left out of the count.
  for (auto& go : rt->objects())
    if (go->GetComponent<AdmobManager>() && !go->IsDestroyRequested()) ++live;
  EXPECT_EQ(live, 1);
  EXPECT_EQ(AdmobManager::instance, first);
  // The scene loaded twice but the network was initialised once, so the copy gives way before
  // doing any start-up work.
  EXPECT_EQ(Events("ad-init").size(), 1u);
  EXPECT_EQ(Events("scene-load 1").size(), 2u);

  // A new launch starts the process-wide cursors again.
  AdmobManager::bannerNo = 2;
  // Tearing down the runtime must clear the instance, or the next manager would take itself for a
  // copy. The cursor was set to 2 first so that the final 0 proves a reset, and no frame runs
  // before that check.
  rt.reset();
  EXPECT_EQ(AdmobManager::instance, nullptr);
  rt = std::make_unique<Runtime>(env);
  MakeAds();
  EXPECT_EQ(AdmobManager::bannerNo, 0);
}

}  // namespace
}  // namespace qm
