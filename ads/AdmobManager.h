// The ad manager: the game's one contact with the ad network library. Three slots for each of
// banners, interstitials, rewarded videos and rewarded interstitials, each with its own ad unit;
// requests carry the player's consent choice as the extra "npa". Interstitials are shown behind a
// cover timed in real time, failed banners and rewarded interstitials move on to the next slot, and
// a rewarded advert watched to its end pays through the game manager.
#pragma once
#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/packages/AdNetworkBanner.h"
#include "engine/packages/AdNetworkFullScreen.h"

namespace qm {

// Size presets of the banners requested by RequestBanner().
enum class BannerAdSizes {
  StandardBanner_320x50,
  LargeBanner_320x100,
  IABMediumRectangle_300x250,
  IABBanner_468x60,
  Leaderboard_728x90,
  SmartBanner,
};
QM_ENUM(BannerAdSizes, StandardBanner_320x50, LargeBanner_320x100, IABMediumRectangle_300x250, IABBanner_468x60,
        Leaderboard_728x90, SmartBanner);

class AdmobManager final : public Component {
  QM_COMPONENT(AdmobManager)
 public:
  static AdmobManager* instance;

  // ---- scene settings
  std::string ANDROID_BannerId0, ANDROID_BannerId1, ANDROID_BannerId2;
  std::string ANDROID_InterstitialId0, ANDROID_InterstitialId1, ANDROID_InterstitialId2;
  std::string ANDROID_RewardedIdMy0, ANDROID_RewardedIdMy1, ANDROID_RewardedIdMy2;
  std::string ANDROID_RewardedInterstitialId0, ANDROID_RewardedInterstitialId1, ANDROID_RewardedInterstitialId2;
  BannerAdSizes bannerAdsize = BannerAdSizes::StandardBanner_320x50;
  AdPosition bannerAdPosition = AdPosition::Top;
  bool loadBannerInStart = false;
  bool testAds = false;

  // ---- state
  int NpaValue = 1;
  std::shared_ptr<BannerView> bannerView0, bannerView1, bannerView2;
  std::shared_ptr<InterstitialAd> interstitial0, interstitial1, interstitial2;
  std::shared_ptr<RewardedAd> rewardBasedVideo0, rewardBasedVideo1, rewardBasedVideo2;
  std::shared_ptr<RewardedInterstitialAd> rewardedInterstitialAd0, rewardedInterstitialAd1, rewardedInterstitialAd2;
  std::string adUnitId;

  // Slot cursors: the slot the next request of each kind fills. Process-wide; they start at 0
  // with every launch.
  static int bannerNo;
  static int intersNo;
  static int rewardBasedVideoNo;
  static int rewardInterBasedVideoNo;

  // The ad network's published test identifiers.
  static constexpr const char* kTestBannerId = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kTestInterstitialId = "ca-app-pub-3940256099942544/1033173712";
  static constexpr const char* kTestRewardedId = "ca-app-pub-3940256099942544/5224354917";

  // ---- operations
  void RequestInterstitial(bool showInstantly);
  void ShowInterstitial();
  void RequestBanner();
  void RequestBanner(Vector2 custom_BannerSize, Vector2 custom_BannerPos);
  void RequestBanner(AdSize BannerSize, AdPosition BannerPos, bool Hide);
  void ShowBannerAd();
  void HideBannerAd();
  void DestroyBannerAd();
  void RequestRewardedVideo();
  void ShowRewardBasedVideo();
  bool IsVideoAdReady0();
  bool IsVideoAdReady1();
  bool IsVideoAdReady2();
  void RequestRewardedInterstitialVideo();
  void ShowRewardedInterstitialAd();
  void GiveReward();

  // The library size a preset asks for; false for a value outside the presets.
  static bool MapBannerSize(BannerAdSizes preset, AdSize& size);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;

 private:
  // Show sequences of the interstitial slots.
  Task wait_advert0();
  Task wait_advert1();
  Task wait_advert2();
  Task wait_advert(int n);

  AdRequest CreateRequest() const;
  const std::string& BannerId(int n) const;
  const std::string& InterstitialId(int n) const;
  const std::string& RewardedId(int n) const;
  const std::string& RewardedInterstitialId(int n) const;
  std::shared_ptr<BannerView>* BannerSlot(int n);
  std::shared_ptr<InterstitialAd>* InterstitialSlot(int n);
  std::shared_ptr<RewardedAd>* RewardedSlot(int n);
  std::shared_ptr<RewardedInterstitialAd>* RewardedInterstitialSlot(int n);
  BannerView* FirstBannerView();
  void LoadBanner(std::shared_ptr<BannerView> view);
  void StoreRewardedInterstitial(int n, std::shared_ptr<RewardedInterstitialAd> ad);
  void ShowRewardedInterstitial(RewardedInterstitialAd& ad);
  static void Advance(int& cursor);
  template <class... A>
  std::function<void(A...)> Handler(void (AdmobManager::*fn)(A...));

  // The reward path.
  void AllRewardsOnWatchingRewardedAds();

  // By name (a scenario's call): a show sequence starts; an error handler takes the library's
  // message as its argument; a reward or paid event handler takes a default event.
  template <Task (AdmobManager::*Sequence)()>
  void StartSequence() { StartCoroutine((this->*Sequence)()); }
  template <void (AdmobManager::*Handle)(const AdError&)>
  void HandleWithMessage(std::string message) { (this->*Handle)(AdError{0, std::move(message)}); }
  template <class Event, void (AdmobManager::*Handle)(const Event&)>
  void HandleDefault() { (this->*Handle)(Event{}); }

  // Handlers of the library's events.
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const AdError& error);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();
  void HandleAdLoaded();
  void HandleAdFailedToLoad(const AdError& error);
  void HandleAdOpened();
  void HandleAdClosed();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const AdError& error);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const AdError& error);
  void HandleUserEarnedReward(const Reward& reward);
  void HandleRewardedAdClosed();
  void HandleAdFailedToPresent(const AdError& error);
  void HandleAdDidPresent();
  void HandleAdDidDismiss();
  void HandlePaidEvent(const AdValue& value);
  void userEarnedRewardCallback(const Reward& reward);
};

}  // namespace qm
