// The ad manager's requests, show sequences, rewards and event handlers.
#include "ads/AdmobManager.h"

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/store/Store.h"
#include "game/MyGameManager.h"

namespace qm {

AdmobManager* AdmobManager::instance = nullptr;
// These four cursors name the slot that the next request of their kind fills. The usable range is
// 0 to 2; with another value the request methods return without doing anything.
int AdmobManager::bannerNo = 0;
int AdmobManager::intersNo = 0;
int AdmobManager::rewardBasedVideoNo = 0;
int AdmobManager::rewardInterBasedVideoNo = 0;

namespace {
std::string Numbered(const char* text, int n) { return text + std::to_string(n); }
}  // namespace

// Wraps a handler so that it does nothing once the manager is gone.
template <class... A>
std::function<void(A...)> AdmobManager::Handler(void (AdmobManager::*fn)(A...)) {
  // The handler holds a Ref instead of a bare this, because an advert can report an event after
  // the manager's object has been destroyed.
  Ref<AdmobManager> self(this);
  return [self, fn](A... args) {
    if (AdmobManager* m = self.get()) (m->*fn)(args...);
  };
}

// ---------------------------------------------------------------- lifecycle

void AdmobManager::Awake() {
  // A second manager, for instance from a scene loaded again, removes its own object and leaves
  // the first one's pointer and cursors untouched.
  if (instance && instance != this) {
    Destroy(gameObject());
    return;
  }
  instance = this;
  // Statics outlive the object, so a new manager must not start from the cursors of an earlier
  // one.
  bannerNo = intersNo = rewardBasedVideoNo = rewardInterBasedVideoNo = 0;
  DontDestroyOnLoad(gameObject());
}

void AdmobManager::OnDestroy() {
  // A duplicate that removed itself in Awake also comes through here and must not clear the
  // pointer of the manager that stays.
  if (instance == this) instance = nullptr;
}

void AdmobManager::Start() {
  // With nothing stored the value is 1, so a player who has not chosen yet gets non-personalised
  // adverts.
  const int stored = PlayerPrefs::GetInt("npa", 1);
  NpaValue = stored;
  if (stored != 0 && stored != 1) {
    // Personalised adverts need an explicit 0; anything else is treated as no consent.
    Debug::LogWarning("Stored consent npa=" + std::to_string(stored) + " is neither 0 nor 1; requesting non-personalised ads");
    // A stored 2, for example, is used as 1 in this run; the stored preference itself is not
    // rewritten.
    NpaValue = 1;
  }
  MobileAds::Initialize([](const InitializationStatus&) {});
  for (int n = 0; n < 3; ++n) {
    // RequestInterstitial takes its slot from the cursor, so the cursor is moved before each call.
    // The loop fills slots 0, 1 and 2 and leaves it at 2.
    intersNo = n;
    RequestInterstitial(false);
  }
  // The banner needs both the stored privacy answer 1 and the loadBannerInStart switch; an absent
  // answer reads as 0 and loads none.
  if (PlayerPrefs::GetInt("yesprivacy", 0) == 1 && loadBannerInStart) RequestBanner();
  for (int n = 0; n < 3; ++n) {
    rewardBasedVideoNo = n;
    RequestRewardedVideo();
  }
  // One advert of this kind is requested at the start, for the slot its cursor names, unlike the
  // three of the two kinds above.
  RequestRewardedInterstitialVideo();
}

// ---------------------------------------------------------------- slots

AdRequest AdmobManager::CreateRequest() const {
  // NpaValue is read at the moment of the call, so a change affects requests built later and not
  // adverts already loading.
  return AdRequest::Builder().AddExtra("npa", std::to_string(NpaValue)).Build();
}

namespace {
// Maps a slot number to one of three separate members. A number outside 0 to 2 gives null, which
// the request methods use as their range check.
template <class T>
T* Pick(int n, T& a, T& b, T& c) {
  switch (n) {
    case 0: return &a;
    case 1: return &b;
    case 2: return &c;
    default: return nullptr;
  }
}
}  // namespace

// The four id lookups dereference Pick's result at once, so n must be 0 to 2. The request methods
// meet this by fetching the slot and testing it before they ask for the id.
const std::string& AdmobManager::BannerId(int n) const {
  return *Pick(n, ANDROID_BannerId0, ANDROID_BannerId1, ANDROID_BannerId2);
}
const std::string& AdmobManager::InterstitialId(int n) const {
  return *Pick(n, ANDROID_InterstitialId0, ANDROID_InterstitialId1, ANDROID_InterstitialId2);
}
const std::string& AdmobManager::RewardedId(int n) const {
  return *Pick(n, ANDROID_RewardedIdMy0, ANDROID_RewardedIdMy1, ANDROID_RewardedIdMy2);
}
const std::string& AdmobManager::RewardedInterstitialId(int n) const {
  return *Pick(n, ANDROID_RewardedInterstitialId0, ANDROID_RewardedInterstitialId1, ANDROID_RewardedInterstitialId2);
}
// The slot functions return the address of the member, not the advert, so that a caller can
// replace what is in it. A valid address may still hold an empty pointer, which needs its own
// test.
std::shared_ptr<BannerView>* AdmobManager::BannerSlot(int n) { return Pick(n, bannerView0, bannerView1, bannerView2); }
std::shared_ptr<InterstitialAd>* AdmobManager::InterstitialSlot(int n) {
  return Pick(n, interstitial0, interstitial1, interstitial2);
}
std::shared_ptr<RewardedAd>* AdmobManager::RewardedSlot(int n) {
  return Pick(n, rewardBasedVideo0, rewardBasedVideo1, rewardBasedVideo2);
}
std::shared_ptr<RewardedInterstitialAd>* AdmobManager::RewardedInterstitialSlot(int n) {
  return Pick(n, rewardedInterstitialAd0, rewardedInterstitialAd1, rewardedInterstitialAd2);
}

// Goes round the slots: 0 to 1, 1 to 2, 2 to 0. A cursor that is out of range also comes back to
// 0.
void AdmobManager::Advance(int& cursor) { cursor = cursor >= 0 && cursor < 2 ? cursor + 1 : 0; }

// ---------------------------------------------------------------- interstitials

void AdmobManager::RequestInterstitial(bool showInstantly) {
  // Works on the slot in intersNo, so a caller that wants a certain slot sets the cursor first, as
  // Start and wait_advert do.
  std::shared_ptr<InterstitialAd>* slot = InterstitialSlot(intersNo);
  if (!slot) return;
  const int n = intersNo;
  Debug::Log(Numbered("<color=red>Request: </color> ", n));
  // The old advert is released before its slot is overwritten, since the slot is the manager's
  // handle to it.
  if (*slot) (*slot)->Destroy();
  auto ad = InterstitialAd::Create(testAds ? kTestInterstitialId : InterstitialId(n), n);
  // The handlers are attached before LoadAd so that an event raised during the load already finds
  // them.
  ad->OnAdLoaded += Handler(&AdmobManager::HandleInterstitialLoaded);
  ad->OnAdFailedToLoad += Handler(&AdmobManager::HandleInterstitialFailedToLoad);
  ad->OnAdOpening += Handler(&AdmobManager::HandleInterstitialOpened);
  ad->OnAdClosed += Handler(&AdmobManager::HandleInterstitialClosed);
  *slot = ad;
  ad->LoadAd(CreateRequest());
  if (showInstantly) ad->Show();
}

// Takes the first loaded advert in slot order, so slot 0 is preferred. If none is ready this call
// shows nothing and just starts a load for the slot in intersNo, which a later call can use.
void AdmobManager::ShowInterstitial() {
  Debug::Log("Interstitial");
  for (int n = 0; n < 3; ++n) {
    const std::shared_ptr<InterstitialAd>& ad = *InterstitialSlot(n);
    if (!ad || !ad->IsLoaded()) continue;
    Debug::Log(Numbered("<color=red>Show: </color> ", n));
    // The advert is not shown here; the sequence does it two seconds later, behind the cover.
    StartCoroutine(n == 0 ? wait_advert0() : n == 1 ? wait_advert1() : wait_advert2());
    return;
  }
  RequestInterstitial(false);
}

Task AdmobManager::wait_advert0() { return wait_advert(0); }
Task AdmobManager::wait_advert1() { return wait_advert(1); }
Task AdmobManager::wait_advert2() { return wait_advert(2); }

// The cover goes up, the advert shows under it, the cover comes down, and the slot reloads. Real
// time: the game may be paused (time scale 0) meanwhile.
Task AdmobManager::wait_advert(int n) {
  // The game manager and its panel are looked up anew for each switch, because either may have
  // gone during the waits; without them the advert still shows.
  auto cover = [](bool on) {
    if (MyGameManager* gm = MyGameManager::Instance)
      if (GameObject* panel = gm->LoadingAdvert.get()) panel->SetActive(on);
  };
  cover(true);
  // In seconds from the start: 0 cover up, 2 advert shown, 3 cover down, 5 reload of the slot.
  co_await WaitForSecondsRealtime{2};
  // The slot is read again after the wait, since a request made meanwhile may have replaced or
  // filled it.
  if (const std::shared_ptr<InterstitialAd>& ad = *InterstitialSlot(n)) ad->Show();
  co_await WaitForSecondsRealtime{1};
  cover(false);
  co_await WaitForSecondsRealtime{2};
  // The cursor may point elsewhere by now; it is set to n so that the slot just used is the one
  // refilled.
  intersNo = n;
  RequestInterstitial(false);
}

// ---------------------------------------------------------------- banners

bool AdmobManager::MapBannerSize(BannerAdSizes preset, AdSize& size) {
  // There is no default branch: a value outside the enumeration, such as one set as a plain
  // number, falls out of the switch, leaves size as it was and returns false.
  switch (preset) {
    case BannerAdSizes::StandardBanner_320x50: size = AdSize::Banner; return true;
    case BannerAdSizes::LargeBanner_320x100: size = AdSize::Custom(320, 100); return true;
    case BannerAdSizes::IABMediumRectangle_300x250: size = AdSize::MediumRectangle; return true;
    case BannerAdSizes::IABBanner_468x60: size = AdSize::IABBanner; return true;
    case BannerAdSizes::Leaderboard_728x90: size = AdSize::Leaderboard; return true;
    case BannerAdSizes::SmartBanner: size = AdSize::SmartBanner; return true;
  }
  return false;
}

void AdmobManager::RequestBanner() {
  std::shared_ptr<BannerView>* slot = BannerSlot(bannerNo);
  if (!slot) return;
  AdSize size;
  // The size is settled before the old view is destroyed, so an unknown preset leaves the present
  // banner alone.
  if (!MapBannerSize(bannerAdsize, size)) {
    Debug::LogError(Numbered("Banner size preset ", static_cast<int>(bannerAdsize)) + " is unknown; no banner requested");
    return;
  }
  const int n = bannerNo;
  if (*slot) (*slot)->Destroy();
  *slot = BannerView::Create(testAds ? kTestBannerId : BannerId(n), size, bannerAdPosition, n);
  LoadBanner(*slot);
}

void AdmobManager::RequestBanner(Vector2 custom_BannerSize, Vector2 custom_BannerPos) {
  std::shared_ptr<BannerView>* slot = BannerSlot(bannerNo);
  if (!slot) return;
  const int n = bannerNo;
  if (*slot) (*slot)->Destroy();
  // The float sizes and positions are cut to whole numbers, not rounded: a width of 320.9 becomes
  // 320.
  AdSize size = AdSize::Custom(static_cast<int>(custom_BannerSize.x), static_cast<int>(custom_BannerSize.y));
  *slot = BannerView::Create(BannerId(n), size, static_cast<int>(custom_BannerPos.x),
                             static_cast<int>(custom_BannerPos.y), n);
  LoadBanner(*slot);
}

void AdmobManager::RequestBanner(AdSize BannerSize, AdPosition BannerPos, bool Hide) {
  std::shared_ptr<BannerView>* slot = BannerSlot(bannerNo);
  if (!slot) return;
  const int n = bannerNo;
  if (*slot) (*slot)->Destroy();
  *slot = BannerView::Create(testAds ? kTestBannerId : BannerId(n), BannerSize, BannerPos, n);
  LoadBanner(*slot);
  if (Hide) HideBannerAd();
}

// Shared last step of the three RequestBanner forms. The view is passed as a shared pointer by
// value, so it stays alive through this call even if a failure handler makes a new request that
// replaces the slot's view.
void AdmobManager::LoadBanner(std::shared_ptr<BannerView> view) {
  view->OnAdLoaded += Handler(&AdmobManager::HandleAdLoaded);
  view->OnAdFailedToLoad += Handler(&AdmobManager::HandleAdFailedToLoad);
  view->OnAdOpening += Handler(&AdmobManager::HandleAdOpened);
  view->OnAdClosed += Handler(&AdmobManager::HandleAdClosed);
  view->LoadAd(CreateRequest());
}

// A slot keeps its view after DestroyBannerAd, so a destroyed view in an earlier slot still counts.
BannerView* AdmobManager::FirstBannerView() {
  for (int n = 0; n < 3; ++n)
    if (const std::shared_ptr<BannerView>& view = *BannerSlot(n)) return view.get();
  return nullptr;
}

void AdmobManager::ShowBannerAd() {
  if (BannerView* view = FirstBannerView()) view->Show();
}

void AdmobManager::HideBannerAd() {
  BannerView* view = FirstBannerView();
  if (!view) return;
  Debug::Log("Banner Hidden");
  view->Hide();
}

void AdmobManager::DestroyBannerAd() {
  if (BannerView* view = FirstBannerView()) view->Destroy();
}

// ---------------------------------------------------------------- rewarded videos

void AdmobManager::RequestRewardedVideo() {
  Debug::Log("Request Reward");
  // Like the interstitial request this fills the slot named by its cursor, here
  // rewardBasedVideoNo.
  std::shared_ptr<RewardedAd>* slot = RewardedSlot(rewardBasedVideoNo);
  if (!slot) return;
  const int n = rewardBasedVideoNo;
  Debug::Log(Numbered("<color=red>Rewarded Video Request: </color> ", n));
  // The advert it replaces may still be on screen; the library keeps that one until it closes.
  auto ad = RewardedAd::Create(testAds ? kTestRewardedId : RewardedId(n), n);
  *slot = ad;
  ad->LoadAd(CreateRequest());
  ad->OnAdLoaded += Handler(&AdmobManager::HandleRewardedAdLoaded);
  ad->OnAdFailedToLoad += Handler(&AdmobManager::HandleRewardedAdFailedToLoad);
  ad->OnAdOpening += Handler(&AdmobManager::HandleRewardedAdOpening);
  ad->OnAdFailedToShow += Handler(&AdmobManager::HandleRewardedAdFailedToShow);
  ad->OnUserEarnedReward += Handler(&AdmobManager::HandleUserEarnedReward);
  ad->OnAdClosed += Handler(&AdmobManager::HandleRewardedAdClosed);
}

// Tries the rewarded videos first, then a rewarded interstitial, and if neither exists requests
// one of the latter for a later call. Without a network connection it does nothing at all.
void AdmobManager::ShowRewardBasedVideo() {
  if (Application::internetReachability() == NetworkReachability::NotReachable) return;
  for (int n = 0; n < 3; ++n) {
    // A copy of the pointer, not a reference to the slot: RequestRewardedVideo below overwrites
    // the slot while this advert is being shown.
    std::shared_ptr<RewardedAd> ad = *RewardedSlot(n);
    if (!ad || !ad->IsLoaded()) continue;
    // Set before the request so that the replacement goes into the slot whose advert is being used
    // up.
    rewardBasedVideoNo = n;
    ad->Show();
    RequestRewardedVideo();
    Debug::Log(Numbered("<color=red>Rewarded Video Show: </color> ", n));
    return;
  }
  for (int n = 0; n < 3; ++n) {
    // No loaded test is needed here, because these slots are filled by the callback of a
    // successful load.
    if (std::shared_ptr<RewardedInterstitialAd> ad = *RewardedInterstitialSlot(n)) {
      ShowRewardedInterstitial(*ad);
      return;
    }
  }
  RequestRewardedInterstitialVideo();
}

// The three readiness queries look at one fixed slot each and ignore the cursor; an empty slot
// counts as not ready.
bool AdmobManager::IsVideoAdReady0() { return rewardBasedVideo0 && rewardBasedVideo0->IsLoaded(); }
bool AdmobManager::IsVideoAdReady1() { return rewardBasedVideo1 && rewardBasedVideo1->IsLoaded(); }
bool AdmobManager::IsVideoAdReady2() { return rewardBasedVideo2 && rewardBasedVideo2->IsLoaded(); }

// ---------------------------------------------------------------- rewarded interstitials

void AdmobManager::RequestRewardedInterstitialVideo() {
  // Called for its range check alone; the slot itself is filled later, in the load callback.
  if (!RewardedInterstitialSlot(rewardInterBasedVideoNo)) return;
  // The callback captures this copy, so the advert lands in the slot it was requested for even if
  // the cursor has moved by the time the load ends.
  const int n = rewardInterBasedVideoNo;
  adUnitId = RewardedInterstitialId(n);
  Ref<AdmobManager> self(this);
  RewardedInterstitialAd::LoadAd(
      adUnitId, AdRequest::Builder().Build(),
      [self, n](std::shared_ptr<RewardedInterstitialAd> ad, const AdError* error) {
        AdmobManager* m = self.get();
        // On a failed load the slot keeps what it had, and the cursor does not move.
        if (!m || error) return;
        m->StoreRewardedInterstitial(n, std::move(ad));
      },
      n);
}

void AdmobManager::StoreRewardedInterstitial(int n, std::shared_ptr<RewardedInterstitialAd> ad) {
  // The handlers go on before the advert enters its slot, so one found there by the show methods
  // already reports its events.
  ad->OnAdFailedToPresentFullScreenContent += Handler(&AdmobManager::HandleAdFailedToPresent);
  ad->OnAdDidPresentFullScreenContent += Handler(&AdmobManager::HandleAdDidPresent);
  ad->OnAdDidDismissFullScreenContent += Handler(&AdmobManager::HandleAdDidDismiss);
  ad->OnPaidEvent += Handler(&AdmobManager::HandlePaidEvent);
  *RewardedInterstitialSlot(n) = std::move(ad);
}

// Shows the advert in the lowest filled slot. With the slots empty it does nothing; unlike
// ShowRewardBasedVideo it neither tests the connection nor requests a new one.
void AdmobManager::ShowRewardedInterstitialAd() {
  for (int n = 0; n < 3; ++n) {
    // The copied pointer owns the advert for the length of the call, which is what lets
    // ShowRewardedInterstitial take a plain reference.
    if (std::shared_ptr<RewardedInterstitialAd> ad = *RewardedInterstitialSlot(n)) {
      ShowRewardedInterstitial(*ad);
      return;
    }
  }
}

void AdmobManager::ShowRewardedInterstitial(RewardedInterstitialAd& ad) {
  // The reward callback goes through Handler too, so a reward reported after the manager is gone
  // is dropped.
  ad.Show(Handler(&AdmobManager::userEarnedRewardCallback));
}

// ---------------------------------------------------------------- rewards

void AdmobManager::GiveReward() {
  // Without a game manager the reward is lost: nothing is kept to be paid later.
  if (MyGameManager* gm = MyGameManager::Instance) gm->RewardForVideoAd();
}

// The common end of both reward paths, HandleUserEarnedReward for videos and
// userEarnedRewardCallback for rewarded interstitials.
void AdmobManager::AllRewardsOnWatchingRewardedAds() { GiveReward(); }

// ---------------------------------------------------------------- handlers

void AdmobManager::HandleInterstitialLoaded() { Debug::Log("HandleInterstitialLoaded event received"); }
// A failed interstitial stays in its slot, where ShowInterstitial passes over it as not loaded.
void AdmobManager::HandleInterstitialFailedToLoad(const AdError&) {
  Debug::Log("HandleInterstitialFailedToLoad event received with message: ");
}
void AdmobManager::HandleInterstitialOpened() { Debug::Log("HandleInterstitialOpened event received"); }
void AdmobManager::HandleInterstitialClosed() { Debug::Log("HandleInterstitialClosed event received"); }

void AdmobManager::HandleAdLoaded() { Debug::Log("HandleAdLoaded event received "); }
void AdmobManager::HandleAdFailedToLoad(const AdError&) {
  Debug::Log("HandleFailedToReceiveAd event received with message: ");
  // A failed banner moves on to the next slot and its id at once: after a failure in slot 2 the
  // request goes to slot 0. The cursor has to move before RequestBanner reads it.
  Advance(bannerNo);
  RequestBanner();
}
void AdmobManager::HandleAdOpened() { Debug::Log("HandleAdOpened event received"); }
void AdmobManager::HandleAdClosed() { Debug::Log("HandleAdClosed event received"); }

void AdmobManager::HandleRewardedAdLoaded() { Debug::Log("HandleRewardedAdLoaded event received"); }
void AdmobManager::HandleRewardedAdFailedToLoad(const AdError&) {
  Debug::Log("HandleRewardedAdFailedToLoad event received with message: ");
  // Just the cursor moves; the next slot is loaded when something calls RequestRewardedVideo
  // again.
  Advance(rewardBasedVideoNo);
}
void AdmobManager::HandleRewardedAdOpening() { Debug::Log("HandleRewardedAdOpening event received"); }
void AdmobManager::HandleRewardedAdFailedToShow(const AdError&) {
  Debug::Log("HandleRewardedAdFailedToShow event received with message: ");
}
void AdmobManager::HandleUserEarnedReward(const Reward&) {
  AllRewardsOnWatchingRewardedAds();
  // Loads into the slot in rewardBasedVideoNo, which ShowRewardBasedVideo set to the shown one,
  // unless a failed load has moved it since.
  RequestRewardedVideo();
  Debug::Log("Reward");
}
void AdmobManager::HandleRewardedAdClosed() { Debug::Log("HandleRewardedAdClosed event received"); }

void AdmobManager::HandleAdFailedToPresent(const AdError&) {
  Debug::Log("Rewarded interstitial ad has failed to present.");
  // The next slot is loaded after a failure to present; the advert that failed is left in its own
  // slot.
  Advance(rewardInterBasedVideoNo);
  RequestRewardedInterstitialVideo();
}
void AdmobManager::HandleAdDidPresent() { Debug::Log("Rewarded interstitial ad has presented."); }
void AdmobManager::HandleAdDidDismiss() { Debug::Log("Rewarded interstitial ad has dismissed presentation."); }
void AdmobManager::HandlePaidEvent(const AdValue&) { Debug::Log("Rewarded interstitial ad has received a paid event."); }
// Unlike HandleUserEarnedReward this gives the reward and requests no new advert.
void AdmobManager::userEarnedRewardCallback(const Reward&) { AllRewardsOnWatchingRewardedAds(); }

// ---------------------------------------------------------------- inspection

void AdmobManager::Reflect(Reflector& r) {
  QM_STATICS(r, instance);
  QM_FIELDS(r, ANDROID_BannerId0, ANDROID_BannerId1, ANDROID_BannerId2, ANDROID_InterstitialId0,
             ANDROID_InterstitialId1, ANDROID_InterstitialId2, ANDROID_RewardedIdMy0, ANDROID_RewardedIdMy1,
             ANDROID_RewardedIdMy2, ANDROID_RewardedInterstitialId0, ANDROID_RewardedInterstitialId1,
             ANDROID_RewardedInterstitialId2, bannerAdsize, bannerAdPosition, loadBannerInStart, testAds,
             NpaValue, adUnitId);
  QM_STATICS(r, bannerNo, intersNo, rewardBasedVideoNo, rewardInterBasedVideoNo);
  // Library adverts show their state; an empty slot reads null.
  QM_READONLY(r, bannerView0, bannerView1, bannerView2, interstitial0, interstitial1, interstitial2, rewardBasedVideo0,
              rewardBasedVideo1, rewardBasedVideo2, rewardedInterstitialAd0, rewardedInterstitialAd1,
              rewardedInterstitialAd2);

  QM_METHODS(r, RequestInterstitial, ShowInterstitial);
  using M = AdmobManager;
  // RequestBanner has three overloads, so a cast must name the one that is meant; they share one
  // name and differ by their parameters.
  r.Method("RequestBanner", this, static_cast<void (M::*)()>(&M::RequestBanner));
  r.Method("RequestBanner", this, static_cast<void (M::*)(Vector2, Vector2)>(&M::RequestBanner));
  r.Method("RequestBanner", this, static_cast<void (M::*)(AdSize, AdPosition, bool)>(&M::RequestBanner));
  QM_METHODS(r, ShowBannerAd, HideBannerAd, DestroyBannerAd, RequestRewardedVideo, ShowRewardBasedVideo,
              IsVideoAdReady0, IsVideoAdReady1, IsVideoAdReady2, RequestRewardedInterstitialVideo,
              ShowRewardedInterstitialAd, GiveReward);
  // The steps and handlers of the design, callable on their own.
  r.Method("wait_advert0", this, &AdmobManager::StartSequence<&AdmobManager::wait_advert0>);
  // These sequences return a Task, so they are registered through a wrapper instead of in the
  // plain method list.
  r.Method("wait_advert1", this, &AdmobManager::StartSequence<&AdmobManager::wait_advert1>);
  r.Method("wait_advert2", this, &AdmobManager::StartSequence<&AdmobManager::wait_advert2>);
  QM_METHODS(r, AllRewardsOnWatchingRewardedAds, HandleInterstitialLoaded, HandleInterstitialOpened,
              HandleInterstitialClosed, HandleAdLoaded, HandleAdOpened, HandleAdClosed, HandleRewardedAdLoaded,
              HandleRewardedAdOpening, HandleRewardedAdClosed, HandleAdDidPresent, HandleAdDidDismiss);
  // The handlers from here on take a library object as argument, which sets them apart from the
  // parameterless ones listed above.
  r.Method("HandleInterstitialFailedToLoad", this, &M::HandleWithMessage<&M::HandleInterstitialFailedToLoad>);
  r.Method("HandleAdFailedToLoad", this, &M::HandleWithMessage<&M::HandleAdFailedToLoad>);
  r.Method("HandleRewardedAdFailedToLoad", this, &M::HandleWithMessage<&M::HandleRewardedAdFailedToLoad>);
  r.Method("HandleRewardedAdFailedToShow", this, &M::HandleWithMessage<&M::HandleRewardedAdFailedToShow>);
  r.Method("HandleAdFailedToPresent", this, &M::HandleWithMessage<&M::HandleAdFailedToPresent>);
  r.Method("HandleUserEarnedReward", this, &M::HandleDefault<Reward, &M::HandleUserEarnedReward>);
  r.Method("userEarnedRewardCallback", this, &M::HandleDefault<Reward, &M::userEarnedRewardCallback>);
  r.Method("HandlePaidEvent", this, &M::HandleDefault<AdValue, &M::HandlePaidEvent>);
}

}  // namespace qm
