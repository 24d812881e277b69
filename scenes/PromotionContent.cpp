// The game scene's cross-promotion manager and its banner views: main banners 1, 2 and 3 on the main
// menu, the garage and the weapon store, backscreen banners 1 to 3 on the quit panel.
#include "engine/core/Log.h"
#include "engine/net/Address.h"
#include "engine/net/ProfileFiles.h"
#include "game/MyGameManager.h"
#include "promo/Kivo_Handler.h"
#include "promo/Kivo_Manager.h"
#include "scenes/GameSettings.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

void MakeBannerView(Runtime& rt, GameObject* panel, const char* kind, int bannerID, bool backscreen) {
  const std::string name = kind + std::to_string(bannerID);
  if (!panel) {
    Debug::LogError("BuildPromotion: no panel for the banner view " + name);
    return;
  }
  GameObject* view = MakeObject(rt, name, panel);
  view->AddComponent<RawImage>();
  auto* handler = view->AddComponent<Kivo_Handler>();
  handler->bannerID = bannerID;
  handler->backscreen_ad = backscreen;
  view->AddComponent<Button>()->Bind(handler, "FncBtnPress");
}

// A feed setting is an address, or, without a scheme, a file in the profile directory.
std::string FeedAddress(Runtime& rt, const std::string& setting) {
  if (setting.empty() || !AddressScheme(setting).empty()) return setting;
  std::string path = ProfileFiles(rt.env()).AbsolutePath(setting);
  if (path.empty()) {
    Debug::LogError("BuildPromotion: the feed " + setting + " is not a file inside the profile directory");
    return "";
  }
  return FileAddress(path);
}

}  // namespace

void BuildPromotion(GameSceneContext& ctx) {
  Runtime& rt = ctx.rt;
  RegisterGameSettings(rt.env().settings);
  const Settings& settings = rt.env().settings;
  auto* manager = MakeObject(rt, "Kivo_Manager", nullptr)->AddComponent<Kivo_Manager>();
  if (std::string feed = FeedAddress(rt, settings.Get("promo_feed_url")); !feed.empty()) manager->Kivo_AdURL = feed;
  std::string backFeed = FeedAddress(rt, settings.Get("promo_backscreen_feed_url"));
  manager->Kivo_AdURL_Backscreen = backFeed.empty() ? manager->Kivo_AdURL : backFeed;
  manager->includedScreenIDs.clear();
  manager->isAd1 = manager->isAd2 = manager->isAd3 = true;
  manager->isAd4 = manager->isAd5 = false;

  MyGameManager* gm = ctx.gm;
  GameObject* mainPanels[] = {gm ? gm->MainMenuPanel.get() : nullptr, gm ? gm->GaragePanel.get() : nullptr,
                              gm ? gm->StorePanel.get() : nullptr};
  for (int i = 0; i < 3; ++i) MakeBannerView(rt, mainPanels[i], "MainBanner", i + 1, false);
  for (int i = 0; i < 3; ++i) MakeBannerView(rt, gm ? gm->QuitPanel.get() : nullptr, "BackBanner", i + 1, true);
}

}  // namespace qm
