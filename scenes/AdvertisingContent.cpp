// The game scene's advertising: the ad manager (with the app-open advert and the analytics start-up
// on its object, so all three survive reloads of the scene and start once per launch), the consent
// panel over the main menu, and the ad test panel.
#include "ads/AdmobManager.h"
#include "ads/AdmobTestCall.h"
#include "ads/AdsPersonlize.h"
#include "ads/CallAppOpenAd.h"
#include "ads/testingss.h"
#include "scenes/GameSettings.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

// Fills in the manager's ad unit ids and test switch from the settings, so neither is fixed in the
// code. The banner's size and place are set here directly.
void AdManager(GameSceneContext& ctx) {
  // Comes before the reads below, which depend on the ad settings being registered.
  RegisterGameSettings(ctx.rt.env().settings);
  const Settings& s = ctx.rt.env().settings;
  // Builds the settings key from kind and number: unit("banner", 0) reads "ad_unit_banner_0". It
  // holds the settings by reference and is used only inside this function.
  auto unit = [&s](const char* kind, int n) { return s.Get(std::string("ad_unit_") + kind + "_" + std::to_string(n)); };
  // Made without a parent, unlike the panels, so it doesn't go away with the canvas or the world.
  GameObject* root = MakeObject(ctx.rt, "AdmobManager", nullptr);
  auto* ads = root->AddComponent<AdmobManager>();
  ads->ANDROID_BannerId0 = unit("banner", 0);
  ads->ANDROID_BannerId1 = unit("banner", 1);
  ads->ANDROID_BannerId2 = unit("banner", 2);
  ads->ANDROID_InterstitialId0 = unit("interstitial", 0);
  ads->ANDROID_InterstitialId1 = unit("interstitial", 1);
  ads->ANDROID_InterstitialId2 = unit("interstitial", 2);
  ads->ANDROID_RewardedIdMy0 = unit("rewarded", 0);
  ads->ANDROID_RewardedIdMy1 = unit("rewarded", 1);
  ads->ANDROID_RewardedIdMy2 = unit("rewarded", 2);
  // The kind is one unbroken word here, so the key is "ad_unit_rewardedinterstitial_0"; a settings
  // file has to spell it the same way.
  ads->ANDROID_RewardedInterstitialId0 = unit("rewardedinterstitial", 0);
  ads->ANDROID_RewardedInterstitialId1 = unit("rewardedinterstitial", 1);
  ads->ANDROID_RewardedInterstitialId2 = unit("rewardedinterstitial", 2);
  ads->bannerAdsize = BannerAdSizes::StandardBanner_320x50;
  ads->bannerAdPosition = AdPosition::Bottom;
  ads->loadBannerInStart = true;
  ads->testAds = s.GetBool("ad_test_mode");
  root->AddComponent<CallAppOpenAd>();
  root->AddComponent<testingss>();
}

// The buttons are tied to the AdsPersonlize component by the strings passed to MakeButton, so
// these must follow any renaming there.
void ConsentPanel(GameSceneContext& ctx) {
  Runtime& rt = ctx.rt;
  GameObject* panel = MakeObject(rt, "AdsPersonlize", ctx.canvas);
  auto* consent = panel->AddComponent<AdsPersonlize>();
  consent->IsThisZarnok = true;

  // The visible dialog is a child of the object that carries the component, so it can be hidden
  // without switching the component off as well.
  GameObject* dialog = MakeObject(rt, "AdPanel", panel);
  consent->AdPanel = dialog;
  MakeText(rt, "ConsentTitle", dialog, "Your privacy");
  MakeText(rt, "ConsentText", dialog,
           "We show ads to keep this game free. You can choose whether they may be personalised; "
           "change it under Manage before you continue.");
  MakeButton(rt, dialog, consent, "Continue");
  MakeButton(rt, dialog, consent, "Manage");
  MakeButton(rt, dialog, consent, "OnClickPrivacyPolicy");

  // The choice starts at non-personalised, and the markers say so.
  GameObject* bar = MakeObject(rt, "settingBar", dialog, false);
  // The final false creates the bar inactive, so the two choices stay out of sight when the dialog
  // first appears.
  consent->settingBar = bar;
  GameObject* personalised = MakeButton(rt, bar, consent, "PersonalisedadsSet");
  consent->Personlisedbar = MakeObject(rt, "Personlisedbar", personalised, false);
  GameObject* unpersonalised = MakeButton(rt, bar, consent, "UnPersonalisedadsSet");
  consent->Unpersonlisedbar = MakeObject(rt, "Unpersonlisedbar", unpersonalised);
  // The texts start in step with the markers: AcceptText off, DeclineText on. A different starting
  // choice means changing both markers and both texts together.
  GameObject* accept = MakeText(rt, "AcceptText", bar, "You will see ads that match your interests.")->gameObject();
  accept->SetActive(false);
  consent->AcceptText = accept;
  consent->DeclineText =
      MakeText(rt, "DeclineText", bar, "You will see ads that do not use your personal data.")->gameObject();
}

// The panel starts inactive, so its buttons stay hidden until something switches it on.
void TestPanel(GameSceneContext& ctx) {
  GameObject* panel = MakeObject(ctx.rt, "AdmobTestCall", ctx.canvas, false);
  auto* test = panel->AddComponent<AdmobTestCall>();
  test->sceneToLoad = "GameScene";
  // One button is made per string, each tied to `test` under that name. A new operation needs an
  // entry here and a matching method.
  for (const char* op : {"LoadInterstitial", "ShowInterstitial", "LoadBanner", "ShowBanner", "HideBanner",
                         "DestroyBanner", "ShowRewardedVideo", "LoadRewardedBasedVideo", "SceneLoad"})
    MakeButton(ctx.rt, panel, test, op);
}

}  // namespace

// The manager comes first so that it exists, with its ids filled in, before the panels are made.
void BuildAdvertising(GameSceneContext& ctx) {
  AdManager(ctx);
  ConsentPanel(ctx);
  TestPanel(ctx);
}

}  // namespace qm
