// The ad network library's full-screen adverts: interstitials, rewarded adverts, rewarded
// interstitials and app-open adverts. One full-screen advert is on screen at a time; it stays there
// until the viewer finishes or closes it (`adnet finish` / `adnet close`).
//
// Event order, as the library raises them (each in a frame after the call that caused it):
//   load:  loaded | failed to load
//   show:  opening (presented; a rewarded interstitial also reports its paid event)
//          | failed to show (not loaded, or another advert on screen)
//   end:   reward earned (rewarded kinds, only when played to the end), then closed (dismissed)
// A shown advert is used up: it reports not loaded until it is loaded again.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/packages/AdNetwork.h"

namespace qm {

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  virtual ~FullScreenAd() = default;

  AdKind kind() const { return kind_; }
  // The caller's slot number; it only labels the journal lines.
  int slot() const { return slot_; }
  const std::string& adUnitId() const { return adUnitId_; }
  bool IsLoaded() const { return loaded_ && !destroyed_; }
  bool isOnShow() const { return onShow_; }
  bool isDestroyed() const { return destroyed_; }
  // Releases the advert: its events are no longer delivered and it cannot be shown. One already on
  // screen stays there until it is closed.
  void Destroy();

  void Reflect(Reflector& r);

  // ---- used by the network
  void LeaveScreen() { onShow_ = false; }
  void DeliverDismissed(bool completed) {
    if (!destroyed_) Dismissed(completed);
  }

 protected:
  FullScreenAd(AdKind kind, std::string adUnitId, int slot)
      : kind_(kind), adUnitId_(std::move(adUnitId)), slot_(slot) {}

  // Writes the request's journal line and asks the network; Loaded or FailedToLoad follows.
  void StartLoad(const AdRequest& request);
  // Puts the advert on screen when it is loaded and the screen is free (Presented follows), else
  // raises FailedToShow in the next frame. True when it went on screen.
  bool PutOnScreen();

  virtual void Loaded() = 0;
  virtual void FailedToLoad(const AdError& error) = 0;
  virtual void Presented() = 0;
  virtual void FailedToShow(const AdError& error) = 0;
  virtual void Dismissed(bool completed) = 0;

 private:
  void Answer(unsigned loadId, const AdError* error);
  void PostIfAlive(std::function<void()> deliver);

  AdKind kind_;
  std::string adUnitId_;
  int slot_;
  bool loaded_ = false;
  bool onShow_ = false;
  bool destroyed_ = false;
  unsigned loadId_ = 0;  // a newer load supersedes the answer of an older one
};

class InterstitialAd final : public FullScreenAd {
 public:
  static std::shared_ptr<InterstitialAd> Create(std::string adUnitId, int slot = 0);
  void LoadAd(const AdRequest& request) { StartLoad(request); }
  // Shows the advert when it is loaded; otherwise nothing happens.
  void Show() { PutOnScreen(); }

  AdEvent<> OnAdLoaded;
  AdEvent<const AdError&> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdClosed;

 private:
  using FullScreenAd::FullScreenAd;
  void Loaded() override { OnAdLoaded.Raise(); }
  void FailedToLoad(const AdError& e) override { OnAdFailedToLoad.Raise(e); }
  void Presented() override { OnAdOpening.Raise(); }
  void FailedToShow(const AdError&) override {}
  void Dismissed(bool) override { OnAdClosed.Raise(); }
};

class RewardedAd final : public FullScreenAd {
 public:
  static std::shared_ptr<RewardedAd> Create(std::string adUnitId, int slot = 0);
  void LoadAd(const AdRequest& request) { StartLoad(request); }
  void Show() { PutOnScreen(); }

  AdEvent<> OnAdLoaded;
  AdEvent<const AdError&> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<const AdError&> OnAdFailedToShow;
  AdEvent<const Reward&> OnUserEarnedReward;
  AdEvent<> OnAdClosed;

 private:
  using FullScreenAd::FullScreenAd;
  void Loaded() override { OnAdLoaded.Raise(); }
  void FailedToLoad(const AdError& e) override { OnAdFailedToLoad.Raise(e); }
  void Presented() override { OnAdOpening.Raise(); }
  void FailedToShow(const AdError& e) override { OnAdFailedToShow.Raise(e); }
  void Dismissed(bool completed) override;
};

class RewardedInterstitialAd final : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, const AdError* error)>;
  // Loads an advert; `done` receives it when it fills, or the error.
  static void LoadAd(std::string adUnitId, const AdRequest& request, LoadCallback done, int slot = 0);
  // Shows the advert; `userEarnedRewardCallback` runs when it has been watched to the end.
  void Show(std::function<void(const Reward&)> userEarnedRewardCallback);

  AdEvent<const AdError&> OnAdFailedToPresentFullScreenContent;
  AdEvent<> OnAdDidPresentFullScreenContent;
  AdEvent<> OnAdDidDismissFullScreenContent;
  AdEvent<const AdValue&> OnPaidEvent;

 private:
  using FullScreenAd::FullScreenAd;
  void Loaded() override;
  void FailedToLoad(const AdError& e) override;
  void Presented() override;
  void FailedToShow(const AdError& e) override { OnAdFailedToPresentFullScreenContent.Raise(e); }
  void Dismissed(bool completed) override;

  LoadCallback loadDone_;
  std::function<void(const Reward&)> rewardCallback_;
};

enum class ScreenOrientation { Portrait, Landscape };

class AppOpenAd final : public FullScreenAd {
 public:
  using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd> ad, const AdError* error)>;
  static void LoadAd(std::string adUnitId, ScreenOrientation orientation, const AdRequest& request,
                     LoadCallback done);
  void Show() { PutOnScreen(); }
  ScreenOrientation orientation() const { return orientation_; }

  AdEvent<const AdError&> OnAdFailedToPresentFullScreenContent;
  AdEvent<> OnAdDidPresentFullScreenContent;
  AdEvent<> OnAdDidDismissFullScreenContent;

 private:
  using FullScreenAd::FullScreenAd;
  void Loaded() override;
  void FailedToLoad(const AdError& e) override;
  void Presented() override { OnAdDidPresentFullScreenContent.Raise(); }
  void FailedToShow(const AdError& e) override { OnAdFailedToPresentFullScreenContent.Raise(e); }
  void Dismissed(bool) override { OnAdDidDismissFullScreenContent.Raise(); }

  ScreenOrientation orientation_ = ScreenOrientation::Landscape;
  LoadCallback loadDone_;
};

}  // namespace qm
