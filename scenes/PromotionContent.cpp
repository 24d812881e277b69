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

// The sample feeds bundled with the game.
std::string BundledFeed(const char* file) { return FileAddress(GameAssetsDir() + "/promo/" + file); }

// A feed setting is a web or file address, or, without a scheme, a file in the profile directory.
// One that is empty or refused gives the bundled sample, with a log line.
std::string FeedAddress(Runtime& rt, const char* key, const char* bundled) {
  const std::string setting = rt.env().settings.Get(key);
  const std::string scheme = AddressScheme(setting);
  std::string feed, why;
  if (setting.empty()) {
    why = "is empty";
  } else if (scheme == "http" || scheme == "https" || scheme == "file") {
    feed = setting;
  } else if (!scheme.empty()) {
    why = "is not a web or file address";
  } else if (std::string path = ProfileFiles(rt.env()).AbsolutePath(setting); !path.empty()) {
    feed = FileAddress(path);
  } else {
    why = "is not a file inside the profile directory";
  }
  if (!feed.empty()) return feed;
  feed = BundledFeed(bundled);
  Debug::LogWarning(std::string("BuildPromotion: the setting ") + key + " \"" + setting + "\" " + why +
                    "; using the bundled sample feed " + feed);
  return feed;
}

}  // namespace

void BuildPromotion(GameSceneContext& ctx) {
  Runtime& rt = ctx.rt;
  RegisterGameSettings(rt.env().settings);
  auto* manager = MakeObject(rt, "Kivo_Manager", nullptr)->AddComponent<Kivo_Manager>();
  manager->Kivo_AdURL = FeedAddress(rt, "promo_feed_url", "feed.json");
  manager->Kivo_AdURL_Backscreen = FeedAddress(rt, "promo_backscreen_feed_url", "backscreen.json");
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
