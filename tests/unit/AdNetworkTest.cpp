// The simulated ad network library: event timing, fill, full-screen sequences, banner views and
// the app-open component.
#include <gtest/gtest.h>

#include "engine/packages/AdNetworkBanner.h"
#include "engine/packages/AdNetworkFullScreen.h"
#include "engine/packages/Analytics.h"
#include "engine/packages/AppOpenAdManager.h"
#include "tests/unit/AdTestKit.h"

namespace qm {
namespace {

using testing::AdWorld;

// The "npa" extra is the part of a request that the journal prints back: Npa("1") shows as npa=1,
// while a request built without the extra shows as npa=-.
AdRequest Npa(const char* v) { return AdRequest::Builder().AddExtra("npa", v).Build(); }

class AdNetworkTest : public AdWorld {};

// Half a second of latency is 30 frames here: frame 29 still has no answer and frame 30 brings it.
// A load that answered inside LoadAd would already fail the zero check straight after the call.
TEST_F(AdNetworkTest, LoadAnswersInTheFirstFrameAfterTheLatencyNeverInsideTheCall) {
  AdNetworkControl::Of(env).latency = 0.5;
  auto ad = InterstitialAd::Create("unit-a", 1);
  int loaded = 0;
  ad->OnAdLoaded += [&] { ++loaded; };
  ad->LoadAd(Npa("1"));
  EXPECT_EQ(Events("ad-request"), std::vector<std::string>{"ad-request interstitial 1 unit-a npa=1"});
  EXPECT_EQ(loaded, 0);
  // A request waiting for its answer keeps the runtime busy, and the answer ends that.
  EXPECT_TRUE(rt->Busy());
  Frames(29);
  EXPECT_EQ(loaded, 0);
  Frames(1);
  EXPECT_EQ(loaded, 1);
  EXPECT_TRUE(ad->IsLoaded());
  EXPECT_FALSE(rt->Busy());
}

// With no latency and no fill, each frame answers the one waiting request with a failure, and the
// handler at once queues the next. Five frames give 5 failures but 6 requests: the first, plus one
// reload per failure, the last of which is still waiting.
TEST_F(AdNetworkTest, AHandlerThatReloadsOnFailureMakesOneRequestPerFrameNotARecursion) {
  AdNetworkControl::Of(env).latency = 0;
  AdNetworkControl::Of(env).fill["interstitial"] = false;
  auto ad = InterstitialAd::Create("unit-a");
  int failures = 0;
  // The handler captures the shared pointer by reference. A copy stored inside the advert's own
  // event would make the advert keep itself alive.
  ad->OnAdFailedToLoad += [&](const AdError&) {
    ++failures;
    ad->LoadAd(Npa("1"));
  };
  ad->LoadAd(Npa("1"));
  Frames(5);
  EXPECT_EQ(failures, 5);
  EXPECT_EQ(Events("ad-request").size(), 6u);
}

// Only interstitials are loaded, whichever kind the row sets. The banner row therefore also shows
// that a kind without an entry in the fill map counts as filled.
TEST_F(AdNetworkTest, FillFollowsTheKindAndTheNetworkAtAnswerTime) {
  AdNetworkControl::Of(env).latency = 0;
  struct Case {
    const char* kind;
    bool fill;
    bool network;
    bool loads;
  } cases[] = {
      {"interstitial", true, true, true},
      {"interstitial", false, true, false},
      {"banner", false, true, true},  // another kind's fill does not matter
      {"interstitial", true, false, false},
  };
  for (const Case& c : cases) {
    // The environment outlives each case, so the previous row's fill entry has to go first.
    AdNetworkControl::Of(env).fill.clear();
    AdNetworkControl::Of(env).fill[c.kind] = c.fill;
    env.networkReachable = true;
    auto ad = InterstitialAd::Create("unit");
    std::string error;
    ad->OnAdFailedToLoad += [&](const AdError& e) { error = e.message; };
    ad->LoadAd(Npa("0"));
    // The network changes between the request and its answer. In the last row it is up during
    // LoadAd and down one frame later, and the load fails, so the state at answer time decides.
    env.networkReachable = c.network;
    Frames(1);
    EXPECT_EQ(ad->IsLoaded(), c.loads) << c.kind << " fill=" << c.fill << " network=" << c.network;
    EXPECT_EQ(error.empty(), c.loads) << error;
  }
}

// Each stage arrives one frame after its cause: Show leads to opening, EndShow to the closing
// events. The reward comes before closed, and only if the advert was finished.
TEST_F(AdNetworkTest, RewardedAdvertRaisesOpeningThenRewardAndClosedOnlyWhenFinished) {
  AdNetworkControl::Of(env).latency = 0;
  for (bool finished : {true, false}) {
    auto ad = RewardedAd::Create("unit-r", 2);
    std::vector<std::string> seen;
    ad->OnAdOpening += [&] { seen.push_back("opening"); };
    ad->OnUserEarnedReward += [&](const Reward&) { seen.push_back("reward"); };
    ad->OnAdClosed += [&] { seen.push_back("closed"); };
    ad->LoadAd(Npa("1"));
    Frames(1);
    // The journal keeps growing over both passes, so the mark limits the check to this pass's
    // show; without it the second pass would also find the first one's line.
    size_t mark = Mark();
    ad->Show();
    EXPECT_EQ(Events("ad-show", mark), std::vector<std::string>{"ad-show rewarded 2"});
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(ad->IsLoaded()) << "a shown advert is used up";
    Frames(1);
    EXPECT_EQ(seen, std::vector<std::string>{"opening"});
    EXPECT_FALSE(rt->Busy()) << "an advert on screen is not pending";
    Frames(10);
    EXPECT_EQ(seen.size(), 1u) << "it stays on screen until finished or closed";
    // The argument says whether the advert was watched to its end. The result says whether one was
    // on screen at all, which is why the second call below returns false.
    ASSERT_TRUE(rt->GetModule<AdNetwork>().EndShow(finished));
    EXPECT_EQ(seen.size(), 1u);
    Frames(1);
    std::vector<std::string> expected = finished ? std::vector<std::string>{"opening", "reward", "closed"}
                                                 : std::vector<std::string>{"opening", "closed"};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(rt->GetModule<AdNetwork>().EndShow(true)) << "nothing is on screen any more";
  }
}

// Two different refusals end in the same event: the second advert is loaded but finds the screen
// taken, the third was not loaded at all. Neither writes a show line to the journal.
TEST_F(AdNetworkTest, ShowFailsWhenNotLoadedOrAnotherAdvertIsOnScreen) {
  AdNetworkControl::Of(env).latency = 0;
  auto first = InterstitialAd::Create("unit-i", 0);
  auto second = RewardedAd::Create("unit-r", 0);
  auto unloaded = RewardedAd::Create("unit-r", 1);
  int failedToShow = 0;
  second->OnAdFailedToShow += [&](const AdError&) { ++failedToShow; };
  unloaded->OnAdFailedToShow += [&](const AdError&) { ++failedToShow; };
  first->LoadAd(Npa("1"));
  second->LoadAd(Npa("1"));
  Frames(1);
  size_t mark = Mark();
  first->Show();
  second->Show();
  unloaded->Show();
  Frames(1);
  EXPECT_EQ(Events("ad-show", mark), std::vector<std::string>{"ad-show interstitial 0"});
  EXPECT_EQ(failedToShow, 2);
  EXPECT_TRUE(second->IsLoaded()) << "a refused show leaves the advert loaded";
}

// Destroy cuts off the handlers but does not clear the screen: the network still reports this
// advert as showing until EndShow. Of the two counted events only the load arrives, so the count
// stays 1 even after the close.
TEST_F(AdNetworkTest, DestroyedAdvertsGetNoMoreEventsButOneOnScreenStaysUntilClosed) {
  AdNetworkControl::Of(env).latency = 0;
  auto ad = InterstitialAd::Create("unit-i");
  int events = 0;
  ad->OnAdLoaded += [&] { ++events; };
  ad->OnAdClosed += [&] { ++events; };
  ad->LoadAd(Npa("1"));
  Frames(1);
  ad->Show();
  ad->Destroy();
  Frames(1);
  EXPECT_EQ(rt->GetModule<AdNetwork>().adOnShow(), ad.get());
  EXPECT_TRUE(rt->GetModule<AdNetwork>().EndShow(true));
  Frames(1);
  EXPECT_EQ(events, 1) << "only the load before the destroy";
}

// Repeated calls are treated differently. A second Show or Destroy adds no journal line, but every
// Hide does, even on a hidden banner. Show after Destroy writes nothing.
TEST_F(AdNetworkTest, BannerViewJournalsShowHideAndDestroy) {
  AdNetworkControl::Of(env).latency = 0;
  auto shown = BannerView::Create("unit-b", AdSize::Banner, AdPosition::Bottom, 1);
  auto hidden = BannerView::Create("unit-b", AdSize::Custom(300, 80), 10, 20, 2);
  int loads = 0;
  shown->OnAdLoaded += [&] { ++loads; };
  shown->LoadAd(Npa("1"));
  hidden->LoadAd(AdRequest::Builder().Build());
  // Hiding before the answer arrives is journaled at once and keeps the loaded banner off screen.
  // The first banner shows itself on loading, so its show line comes after this hide line.
  hidden->Hide();
  Frames(1);
  EXPECT_EQ(loads, 1);
  hidden->Show();
  hidden->Show();  // already on screen
  hidden->Hide();
  hidden->Hide();
  shown->Destroy();
  shown->Destroy();
  shown->Show();
  EXPECT_EQ(Events("ad-"), (std::vector<std::string>{
                               "ad-request banner 1 unit-b npa=1", "ad-request banner 2 unit-b npa=-",
                               "ad-hide banner 2", "ad-show banner 1", "ad-show banner 2", "ad-hide banner 2",
                               "ad-hide banner 2", "ad-destroy banner 1"}));
  EXPECT_TRUE(hidden->customPosition());
  EXPECT_EQ(hidden->x(), 10);
  EXPECT_EQ(hidden->size(), AdSize::Custom(300, 80));
}

// This kind has no object until its load succeeds: the static call hands the advert over through a
// callback, and the reward goes to a callback given to Show rather than to an event.
TEST_F(AdNetworkTest, RewardedInterstitialPaysThroughItsCallbackBeforeDismissing) {
  AdNetworkControl::Of(env).latency = 0;
  std::shared_ptr<RewardedInterstitialAd> ad;
  RewardedInterstitialAd::LoadAd(
      "unit-ri", AdRequest::Builder().Build(),
      [&](std::shared_ptr<RewardedInterstitialAd> a, const AdError* e) {
        // A failed assertion in here leaves only the lambda, so the check of the pointer after the
        // frame is what stops the test.
        ASSERT_EQ(e, nullptr);
        ad = std::move(a);
      },
      1);
  EXPECT_EQ(Events("ad-request"), std::vector<std::string>{"ad-request rewardedinterstitial 1 unit-ri npa=-"});
  Frames(1);
  ASSERT_TRUE(ad);
  std::vector<std::string> seen;
  ad->OnAdDidPresentFullScreenContent += [&] { seen.push_back("presented"); };
  ad->OnPaidEvent += [&](const AdValue&) { seen.push_back("paid"); };
  ad->OnAdDidDismissFullScreenContent += [&] { seen.push_back("dismissed"); };
  ad->Show([&](const Reward&) { seen.push_back("reward"); });
  Frames(1);
  // The paid event, the reward and the dismissal all follow in the next frame, in that order;
  // presenting came a frame earlier.
  rt->GetModule<AdNetwork>().EndShow(true);
  Frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"presented", "paid", "reward", "dismissed"}));
}

// The load count tells which calls reload. Showing too early or twice adds none, since the count
// is only 2 after the close. The explicit load and the refused show then take it to 4.
TEST_F(AdNetworkTest, AppOpenShowsOnlyWhenLoadedFreshAndNotShowingAndReloadsAfterwards) {
  AdNetworkControl::Of(env).latency = 0.5;
  env.settings.Set("ad_unit_appopen", "unit-appopen");
  AppOpenAdManager& appOpen = rt->GetModule<AppOpenAdManager>();
  appOpen.LoadAd();
  EXPECT_EQ(Events("appopen-load").size(), 1u);
  appOpen.ShowAdIfAvailable();
  EXPECT_TRUE(Events("appopen-show").empty()) << "not loaded yet";
  Settle();
  appOpen.ShowAdIfAvailable();
  appOpen.ShowAdIfAvailable();
  EXPECT_EQ(Events("appopen-show").size(), 1u) << "already showing";
  rt->GetModule<AdNetwork>().EndShow(false);
  Settle();
  EXPECT_EQ(Events("appopen-load").size(), 2u) << "reloaded after closing";

  // One second past the limit is enough to make a loaded advert unavailable, and the show that
  // follows leaves the show count at 1.
  rt->AdvanceRealTime(AppOpenAdManager::kMaxAgeSeconds + 1);
  EXPECT_FALSE(appOpen.IsAdAvailable()) << "older than four hours";
  appOpen.ShowAdIfAvailable();
  EXPECT_EQ(Events("appopen-show").size(), 1u);

  // A show refused because another advert is on screen also brings a fresh load.
  appOpen.LoadAd();
  // The interstitial takes the screen first, so the app-open advert passes its own checks and is
  // turned down by the network instead.
  auto cover = InterstitialAd::Create("unit-i");
  cover->LoadAd(Npa("1"));
  Settle();
  cover->Show();
  appOpen.ShowAdIfAvailable();
  Settle();
  EXPECT_EQ(Events("appopen-show").size(), 1u);
  EXPECT_EQ(Events("appopen-load").size(), 4u);
  // The refusal must also clear the showing state, because a show is ignored while that state is
  // set, as the double call above demonstrates.
  EXPECT_FALSE(appOpen.isShowingAd());
}

TEST_F(AdNetworkTest, AnalyticsDependencyCheckAnswersInALaterFrame) {
  // The status set here differs from the starting value of the local variable below, so the final
  // comparison can pass only if the callback really delivered it.
  rt->GetModule<AnalyticsService>().deviceStatus = DependencyStatus::UnavailableMissing;
  bool answered = false;
  DependencyStatus status = DependencyStatus::Available;
  AnalyticsApp::CheckAndFixDependenciesAsync([&](DependencyStatus s) { answered = true, status = s; });
  EXPECT_FALSE(answered);
  EXPECT_TRUE(rt->Busy());
  Frames(1);
  EXPECT_TRUE(answered);
  EXPECT_EQ(status, DependencyStatus::UnavailableMissing);
  Analytics::SetAnalyticsCollectionEnabled(true);
  EXPECT_EQ(Events("analytics"), std::vector<std::string>{"analytics-collection on"});
}

}  // namespace
}  // namespace qm
