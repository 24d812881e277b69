/*
 * Supplies built-in values for the game's settings as text, deriving the promotion feed addresses
 * from the assets folder fixed at compile time and generating the numbered ad unit keys in a loop.
 */
#include "scenes/GameSettings.h"

#include "engine/core/Settings.h"

#ifndef QM_ASSETS_DIR
#define QM_ASSETS_DIR "assets"
#endif

namespace qm {

std::string GameAssetsDir() { return QM_ASSETS_DIR; }

void RegisterGameSettings(Settings& settings) {
  settings.SetDefault("store_url", "https://store.example.com");
  settings.SetDefault("developer_name", "Zarnok Games");
  settings.SetDefault("privacy_url", "https://example.com");
  settings.SetDefault("promo_feed_url", "file://" + GameAssetsDir() + "/promo/feed.json");
  settings.SetDefault("promo_backscreen_feed_url", "file://" + GameAssetsDir() + "/promo/backscreen.json");
  settings.SetDefault("installed_packages", "");
  settings.SetDefault("ad_test_mode", "false");
  settings.SetDefault("ad_unit_appopen", "ca-app-pub-0000000000000000/9000000000");
  // Each kind gets three keys, and its position here sets the tens digit of the value. For k = 2
  // and n = 1 the key is ad_unit_rewarded_1 and the number 1000000021, so reordering the kinds
  // changes their values.
  const char* kinds[] = {"banner", "interstitial", "rewarded", "rewardedinterstitial"};
  for (int k = 0; k < 4; ++k)
    for (int n = 0; n < 3; ++n)
      settings.SetDefault("ad_unit_" + std::string(kinds[k]) + "_" + std::to_string(n),
                          "ca-app-pub-0000000000000000/" + std::to_string(1000000000 + k * 10 + n));
}

}  // namespace qm
