// libFuzzer target: arbitrary bytes as a cross-promotion feed (main and backscreen walks, then the
// inspection of the manager's fields, parsed feeds included), as an installed-package answer, and as
// a banner image address turned into a cache file name.
//   ./fuzz_promo_feed fuzz/fuzz_promo_feed_corpus -max_total_time=30
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/FieldAccess.h"
#include "engine/core/Runtime.h"
#include "engine/packages/PackageLister.h"
#include "promo/Kivo_Manager.h"

using namespace qm;

namespace {

// One manager in one in-memory runtime serves every input, so whatever an input leaves behind
// stays until Reset or a later step overwrites it.
struct Harness {
  Environment env;  // in memory: nothing touches the disk
  Runtime rt{env};
  Kivo_Manager* m = nullptr;
  Harness() {
    env.networkReachable = false;
    m = rt.CreateGameObject("Kivo_Manager")->AddComponent<Kivo_Manager>();
    m->Kivo_AdURL = m->Kivo_AdURL_Backscreen = "http://promo.test/ad/1.json";
  }
  // The first input byte sets the knobs and stays part of the text as well. Bits 0 to 2 are the ad
  // flags and bits 3 to 5 the backscreen limit: '{' is 0x7B, which gives isAd1 and isAd2 on, isAd3
  // off and a limit of 7.
  void Reset(uint8_t knobs) {
    m->MainRootNode = nullptr;
    m->BackscreenRootNode = nullptr;
    m->Main_BannerURLs.clear();
    m->Main_BannerImageURLs.clear();
    m->Backscreen_BannerURLs.clear();
    m->Backscreen_BannerImageURLs.clear();
    m->isAd1 = knobs & 1;
    m->isAd2 = knobs & 2;
    m->isAd3 = knobs & 4;
    m->Backscreen_AdLimit = (knobs >> 3) & 7;
    env.log.Clear();
  }
};

// The trap ends the process, so libFuzzer reports the input as a crash and saves it.
void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// A cache name must be non-empty, at most 110 bytes, without a leading dot, path separator or
// control character. The unsigned cast matters where char is signed: bytes from 0x80 up would
// otherwise compare as negative.
void CheckCacheName(const std::string& address) {
  Kivo_Manager::ImageKey key = Kivo_Manager::SplitImageURL(address);
  Kivo_Manager::CacheFile file = Kivo_Manager::CacheFileFor(key.address, key.stamp);
  Check(!file.fileName.empty() && file.fileName[0] != '.' && file.fileName.size() <= 110);
  for (char c : file.fileName) Check(c != '/' && c != '\\' && static_cast<unsigned char>(c) >= 0x20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  const std::string text(reinterpret_cast<const char*>(data), size);
  h.Reset(size ? data[0] : 0);

  h.m->InstalledApps = Kivo_Manager::ParseInstalledPackages(text);
  for (const std::string& name : h.m->InstalledApps) Check(!name.empty() && name.size() < text.size());
  std::string answer = PackageLister::Answer(text, "com.");
  Check(answer.empty() || answer.back() == ',');
  CheckCacheName(text);

  if (h.m->ReadMainFeed(text)) {
    std::vector<bool> flags;
    std::vector<Kivo_Grouping> groupings;
    KivoWalk walk = h.m->GroupMainSlots(flags, groupings);
    // A walk may ask to be run again once; a second request would mean that the caller could loop
    // for ever.
    if (walk == KivoWalk::ReRun) walk = h.m->GroupMainSlots(flags, groupings);
    Check(walk != KivoWalk::ReRun);
    if (walk == KivoWalk::Chosen) {
      Check(h.m->SelectMainBanners(flags, groupings) == KivoWalk::Chosen);
      Check(h.m->Main_BannerURLs.size() == groupings.size());
    }
    // Links and images are paired by index, so the two lists must have equal length.
    Check(h.m->Main_BannerURLs.size() == h.m->Main_BannerImageURLs.size());
    for (const std::string& image : h.m->Main_BannerImageURLs) CheckCacheName(image);
  }
  if (h.m->ReadBackscreenFeed(text)) {
    KivoWalk walk = h.m->SelectBackscreenBanners(false);
    if (walk == KivoWalk::ReRun) walk = h.m->SelectBackscreenBanners(true);
    Check(walk != KivoWalk::ReRun);
    if (walk == KivoWalk::Chosen) h.m->ShuffleBackscreenBanners();
    Check(h.m->Backscreen_BannerURLs.size() == h.m->Backscreen_BannerImageURLs.size());
  }
  // What `dump` and `expect field` see of the manager.
  nlohmann::json fields = DumpFields(h.m);
  // The shown text may hold 16384 bytes plus 3 more.
  for (const char* node : {"MainRootNode", "BackscreenRootNode"}) Check(fields[node].get<std::string>().size() <= (16u << 10) + 3);
  return 0;
}
