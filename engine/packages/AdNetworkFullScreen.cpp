// Loading, showing and closing the simulated full-screen adverts.
#include "engine/packages/AdNetworkFullScreen.h"

namespace qm {

// Full-screen adverts share one life cycle here: load, go on screen, be dismissed, with each kind
// mapping the outcomes to its own events or callbacks. StartLoad leads to Answer, and PutOnScreen
// claims the network's single slot before changing any flags. Outcomes are queued, and the
// closures hold a shared reference so the advert outlives them. Destroying an advert silences what
// is still queued but does not free the slot if it is on screen.
void FullScreenAd::Destroy() {
  destroyed_ = true;
  loaded_ = false;
}

void FullScreenAd::Reflect(Reflector& r) {
  QM_READONLY(r, adUnitId, slot);
  QM_READONLY_NAMED(r, "loaded", IsLoaded);
  QM_READONLY_NAMED(r, "onShow", isOnShow);
  QM_READONLY_NAMED(r, "destroyed", isDestroyed);
}

void FullScreenAd::StartLoad(const AdRequest& request) {
  AdNetwork& net = AdNetwork::Get();
  if (kind_ == AdKind::AppOpen) {
    net.WriteJournal(JournalEffect::AppOpenLoad);
  } else {
    net.WriteJournal(JournalEffect::AdRequest, {AdKindName(kind_), slot_, adUnitId_, AdNetwork::NpaText(request)});
  }
  // Unlike a banner, an advert being reloaded counts as not loaded until the new answer arrives.
  loaded_ = false;
  const unsigned id = ++loadId_;
  if (adUnitId_.empty()) {
    // Capturing plain `this` works because PostIfAlive stores a shared reference beside the
    // closure.
    PostIfAlive([this, id] {
      AdError error{1, "Invalid request: the ad unit ID is empty"};
      Answer(id, &error);
    });
    return;
  }
  net.PostLoad(kind_, [self = shared_from_this(), id](const AdError* error) { self->Answer(id, error); });
}

void FullScreenAd::Answer(unsigned loadId, const AdError* error) {
  // A destroyed advert or an answer to a superseded load ends here, leaving the state untouched.
  if (destroyed_ || loadId != loadId_) return;
  if (error) {
    FailedToLoad(*error);
    return;
  }
  loaded_ = true;
  Loaded();
}

void FullScreenAd::PostIfAlive(std::function<void()> deliver) {
  AdNetwork::Get().Post([self = shared_from_this(), deliver = std::move(deliver)] {
    // The check runs at delivery, so a Destroy made after queueing still suppresses the event.
    if (!self->destroyed_) deliver();
  });
}

bool FullScreenAd::PutOnScreen() {
  AdNetwork& net = AdNetwork::Get();
  // onShow_ is tested as well because an advert reloaded while on screen is loaded again, yet must
  // not be shown twice.
  if (!IsLoaded() || onShow_) {
    if (!destroyed_)
      PostIfAlive([this] { FailedToShow(AdError{4, "The ad is not ready to be shown"}); });
    return false;
  }
  // On refusal loaded_ stays true, so the same advert can be shown once the slot is free.
  if (!net.BeginShow(shared_from_this())) {
    PostIfAlive([this] { FailedToShow(AdError{5, "Another full-screen ad is already showing"}); });
    return false;
  }
  loaded_ = false;
  onShow_ = true;
  if (kind_ == AdKind::AppOpen) net.WriteJournal(JournalEffect::AppOpenShow);
  else net.WriteJournal(JournalEffect::AdShow, {AdKindName(kind_), slot_});
  // Queued before any dismissal can be, so opening precedes closing even if both happen in one
  // frame.
  PostIfAlive([this] { Presented(); });
  return true;
}

// ---------------------------------------------------------------- the kinds

std::shared_ptr<InterstitialAd> InterstitialAd::Create(std::string adUnitId, int slot) {
  return std::shared_ptr<InterstitialAd>(new InterstitialAd(AdKind::Interstitial, std::move(adUnitId), slot));
}

std::shared_ptr<RewardedAd> RewardedAd::Create(std::string adUnitId, int slot) {
  return std::shared_ptr<RewardedAd>(new RewardedAd(AdKind::Rewarded, std::move(adUnitId), slot));
}

void RewardedAd::Dismissed(bool completed) {
  // The reward is raised before the close event; a default Reward has type "Reward" and amount 1.
  if (completed) OnUserEarnedReward.Raise(Reward{});
  OnAdClosed.Raise();
}

void RewardedInterstitialAd::LoadAd(std::string adUnitId, const AdRequest& request, LoadCallback done, int slot) {
  std::shared_ptr<RewardedInterstitialAd> ad(
      new RewardedInterstitialAd(AdKind::RewardedInterstitial, std::move(adUnitId), slot));
  ad->loadDone_ = std::move(done);
  // The local reference ends on return; the queued answer is what keeps the advert alive until
  // `done` receives it.
  ad->StartLoad(request);
}

void RewardedInterstitialAd::Loaded() {
  // Taking the callback out first makes it run at most once and drops its captures afterwards, so
  // one that holds the advert leaves no lasting reference cycle.
  LoadCallback done = std::move(loadDone_);
  loadDone_ = nullptr;
  if (done) done(std::static_pointer_cast<RewardedInterstitialAd>(shared_from_this()), nullptr);
}

void RewardedInterstitialAd::FailedToLoad(const AdError& e) {
  LoadCallback done = std::move(loadDone_);
  loadDone_ = nullptr;
  if (done) done(nullptr, &e);
}

void RewardedInterstitialAd::Show(std::function<void(const Reward&)> userEarnedRewardCallback) {
  // A Show call on an advert already on screen must not replace the callback of the showing in
  // progress.
  if (IsLoaded() && !isOnShow()) rewardCallback_ = std::move(userEarnedRewardCallback);
  PutOnScreen();
}

void RewardedInterstitialAd::Presented() {
  OnAdDidPresentFullScreenContent.Raise();
  // The value is in micros, so 1500 is 0.0015 USD.
  OnPaidEvent.Raise(AdValue{1500, "USD"});
}

void RewardedInterstitialAd::Dismissed(bool completed) {
  if (completed && rewardCallback_) rewardCallback_(Reward{});
  OnAdDidDismissFullScreenContent.Raise();
}

void AppOpenAd::LoadAd(std::string adUnitId, ScreenOrientation orientation, const AdRequest& request,
                       LoadCallback done) {
  // The slot is fixed at 0, and the app-open journal lines do not include it.
  std::shared_ptr<AppOpenAd> ad(new AppOpenAd(AdKind::AppOpen, std::move(adUnitId), 0));
  ad->orientation_ = orientation;
  ad->loadDone_ = std::move(done);
  ad->StartLoad(request);
}

void AppOpenAd::Loaded() {
  LoadCallback done = std::move(loadDone_);
  loadDone_ = nullptr;
  if (done) done(std::static_pointer_cast<AppOpenAd>(shared_from_this()), nullptr);
}

void AppOpenAd::FailedToLoad(const AdError& e) {
  LoadCallback done = std::move(loadDone_);
  // The error pointer passed on is valid only during the callback.
  loadDone_ = nullptr;
  if (done) done(nullptr, &e);
}

}  // namespace qm
