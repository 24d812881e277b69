// Cross-promotion costs on the frame: choosing the banners of a large feed of 9 screens x 20 slots,
// main and backscreen (the walks run within one step of the fetch; a real feed has a dozen slots),
// and a frame of banner views that already show their images.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "bench/BenchTable.h"
#include "engine/ui/UI.h"
#include "promo/Kivo_Handler.h"
#include "promo/Kivo_Manager.h"
#include "scenes/GameSettings.h"

namespace qm {
namespace {

std::string LargeFeed() {
  nlohmann::json slots = nlohmann::json::array();
  for (int screen = 9; screen >= 1; --screen)
    for (int slot = 0; slot < 20; ++slot) {
      std::string game = "com.ombrelo.game" + std::to_string(screen * 100 + slot);
      slots.push_back({{"slotid", std::to_string(screen) + std::string(1, char('a' + slot))},
                       {"adurl", "https://store.example.com/store/apps/details?id=" + game},
                       {"imgurl", "https://cdn.example.com/img/" + game + ".png?3"}});
    }
  return nlohmann::json{{"slots", slots}}.dump();
}

void BM_PromoReadAndWalkLargeFeed(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  auto* m = rt.CreateGameObject("Kivo_Manager")->AddComponent<Kivo_Manager>();
  m->isAd1 = m->isAd2 = m->isAd3 = true;
  m->InstalledApps = {"com.ombrelo.game105", "com.ombrelo.game517", "com.ombrelo.game901"};
  const std::string feed = LargeFeed();
  for (auto _ : state) {
    m->Main_BannerURLs.clear();
    m->Main_BannerImageURLs.clear();
    m->Backscreen_BannerURLs.clear();
    m->Backscreen_BannerImageURLs.clear();
    m->ReadMainFeed(feed);
    m->ReadBackscreenFeed(feed);
    std::vector<bool> flags;
    std::vector<Kivo_Grouping> groupings;
    m->GroupMainSlots(flags, groupings);
    m->SelectMainBanners(flags, groupings);
    m->SelectBackscreenBanners(false);
    m->ShuffleBackscreenBanners();
    benchmark::DoNotOptimize(m->Main_BannerURLs.data());
  }
  state.counters["slots"] = 180;
  if (m->Main_BannerURLs.empty() || m->Backscreen_BannerURLs.empty()) state.SkipWithError("the walk chose no banner");
}
BENCHMARK(BM_PromoReadAndWalkLargeFeed)->Unit(benchmark::kMillisecond);
QM_BENCH_FIGURE("Reading and walking a feed of 180 slots", "ms", AtMost(2.0), TimeOf("BM_PromoReadAndWalkLargeFeed"));


// A frame with six views showing the bundled feed's banners (its three main banners and three of
// the backscreen) minus the same frame without them.
void BM_PromoQuietBannerViews(benchmark::State& state) {
  Environment env;
  Runtime rt(env);
  auto* m = rt.CreateGameObject("Kivo_Manager")->AddComponent<Kivo_Manager>();
  m->Kivo_AdURL = "file://" + GameAssetsDir() + "/promo/feed.json";
  m->Kivo_AdURL_Backscreen = "file://" + GameAssetsDir() + "/promo/backscreen.json";
  m->isAd1 = m->isAd2 = m->isAd3 = true;
  const int views = static_cast<int>(state.range(0));
  std::vector<Kivo_Handler*> handlers;
  for (int i = 0; i < views; ++i) {
    const bool backscreen = i >= 3;
    GameObject* go = rt.CreateGameObject((backscreen ? "BackscreenBanner" : "MainBanner") + std::to_string(i % 3 + 1));
    go->AddComponent<RawImage>();
    handlers.push_back(go->AddComponent<Kivo_Handler>());
    handlers.back()->bannerID = i % 3 + 1;
    handlers.back()->backscreen_ad = backscreen;
  }
  for (int i = 0; i < 10 || rt.Busy(); ++i) rt.RunFrame();
  for (int i = 0; i < 10; ++i) rt.RunFrame();
  int showing = 0;
  for (Kivo_Handler* h : handlers) showing += h->textureSet;
  if (showing < views) return state.SkipWithError("the banner views show no image");
  for (auto _ : state) rt.RunFrame();
  state.counters["views"] = views;
}
BENCHMARK(BM_PromoQuietBannerViews)->Arg(0)->Arg(6);
QM_BENCH_FIGURE("Six quiet banner views in a frame", "us", AtMost(2.0),
                Difference(TimeOf("BM_PromoQuietBannerViews/6"), TimeOf("BM_PromoQuietBannerViews/0")));

}  // namespace
}  // namespace qm
