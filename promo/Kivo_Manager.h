// The cross-promotion manager: fetches the banner feed, leaves out this game, duplicates and games
// already installed, chooses one banner per main screen (a stored rotation) and the shuffled exit-
// screen ("backscreen") banners, and loads their images through a memory cache and an on-disk cache
// in the profile's "banner-cache/" folder. Banner views (Kivo_Handler) read the chosen banners
// through GetAdTexture and GetAdURL. The banner lists are parallel, but each can be written on its
// own from outside, so every step that walks them in step checks that an entry is there.
#pragma once
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/net/ProfileFiles.h"
#include "engine/ui/UI.h"
#include "promo/Kivo_Grouping.h"

namespace qm {

struct Texture;

// How a walk over the feed's slots ended.
enum class KivoWalk { Chosen, ReRun, Malformed };

class Kivo_Manager final : public Component, public TextureSource {
  QM_COMPONENT(Kivo_Manager)
 public:
  static Kivo_Manager* Instance;
  // The folder of the banner image cache, inside the profile directory.
  static constexpr const char* kCacheDir = "banner-cache";
  // Cached files not used for this long are swept.
  static constexpr auto kCacheLifetime = std::chrono::hours(24 * 30);

  std::string BundleID = "com.Ombrelo.Skyrendale";
  std::map<std::string, int> CachedURLs;
  std::map<std::string, std::shared_ptr<const Texture>> CachedTextures;
  std::vector<int> includedScreenIDs;
  std::string Kivo_AdURL = "https://promo.example.com/ad/1.json";
  std::string Kivo_AdURL_Backscreen = "https://promo.example.com/ad/1.json";
  std::vector<std::string> Main_BannerURLs;
  std::vector<std::string> Main_BannerImageURLs;
  std::vector<std::shared_ptr<const Texture>> Main_BannerTextures;
  int Backscreen_AdLimit = 3;
  std::vector<std::string> Backscreen_BannerURLs;
  std::vector<std::string> Backscreen_BannerImageURLs;
  std::vector<std::shared_ptr<const Texture>> Backscreen_BannerTextures;
  std::vector<std::string> InstalledApps;
  bool UseCaching = true;
  bool CacheCleanedThisSession = false;
  nlohmann::json BackscreenRootNode;  // null until fetched
  nlohmann::json MainRootNode;        // null until fetched; slots reversed
  bool isAd1 = false, isAd2 = false, isAd3 = false, isAd4 = false, isAd5 = false;

  // Readable by all, written only by the manager.
  bool Main_KivoReady() const { return mainKivoReady_; }
  bool Backscreen_KivoReady() const { return backscreenKivoReady_; }
  float MainLastUpdated() const { return mainLastUpdated_; }
  float BackscreenLastUpdated() const { return backscreenLastUpdated_; }
  // The fetched feeds as JSON text (empty until fetched).
  std::string MainFeedText() const;
  std::string BackscreenFeedText() const;

  // The diagnostic hook writes nothing. With CaptureDebugLog set, its messages are kept in
  // DebugMessages (for tests and investigations).
  void DebugLog(const std::string& Message);
  bool CaptureDebugLog = false;
  std::vector<std::string> DebugMessages;

  // ---- lifecycle
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;

  // ---- fetch sequences
  Task FetchMainBanners(std::vector<bool> SkipInstalledCheck);
  Task FetchBackscreenBanners(bool SkipInstalledCheck);
  // The same started by name (a scenario's call).
  void StartFetchMainBanners(std::vector<bool> SkipInstalledCheck) {
    StartCoroutine(FetchMainBanners(std::move(SkipInstalledCheck)));
  }
  void StartFetchBackscreenBanners(bool SkipInstalledCheck) { StartCoroutine(FetchBackscreenBanners(SkipInstalledCheck)); }

  // ---- steps of the fetches that run without waiting (also used by tests and the fuzzer)
  // Parses a feed body into MainRootNode (slots reversed) / BackscreenRootNode; false, with a log
  // line, when it is not a feed.
  bool ReadMainFeed(const std::string& body);
  bool ReadBackscreenFeed(const std::string& body);
  // Groups the main slots by screen and appends one flag per screen to SkipInstalledCheck. ReRun when
  // a screen has no eligible slot and this is not already a re-run.
  KivoWalk GroupMainSlots(std::vector<bool>& SkipInstalledCheck, std::vector<Kivo_Grouping>& groupings);
  // Chooses one banner per screen by the stored rotation (a screen left without an eligible slot
  // after the re-run gets an empty entry, so banner k stays screen k).
  KivoWalk SelectMainBanners(const std::vector<bool>& SkipInstalledCheck, const std::vector<Kivo_Grouping>& groupings);
  // Adds the backscreen candidates; ReRun when fewer than Backscreen_AdLimit were found on a first run.
  KivoWalk SelectBackscreenBanners(bool SkipInstalledCheck);
  void ShuffleBackscreenBanners();

  // ---- image cache
  bool NeedToDownload(const std::string& URL, int TimeStamp);
  void SetCachedTexture(const std::string& URL, int TimeStamp, std::shared_ptr<const Texture> DLTexture);
  // SetCachedTexture by name: the texture is the one the cache holds for `TextureOf` ("null": none).
  void SetCachedTextureByName(const std::string& URL, int TimeStamp, const std::string& TextureOf);
  void CleanOldCacheData();
  // Deletes the cache files last written at or before `now` minus the cache lifetime.
  void SweepCacheFiles(const std::vector<std::string>& files, CalendarTime now);

  // The image address (before the first "?") and version stamp (between the first and second "?",
  // 0 when missing or not a 32-bit integer) of a banner's "imgurl".
  struct ImageKey {
    std::string address;
    int stamp = 0;
  };
  static ImageKey SplitImageURL(const std::string& imgurl);
  // The cache file of an image: base name + "_" + stamp + extension, made safe to use as one file
  // name inside the cache folder whatever the address holds.
  struct CacheFile {
    std::string baseName;
    std::string extension;
    std::string fileName;
    std::string relativePath;  // inside the profile directory
  };
  static CacheFile CacheFileFor(const std::string& address, int stamp);

  // ---- manager operations
  void UpdateInstalledPackages();
  // The names of one lister answer: trimmed, the trailing "," dropped, split at ","; empty pieces left out.
  static std::vector<std::string> ParseInstalledPackages(const std::string& answer);
  void ResetMainBanners();
  void ResetBackscreenBanners();
  void OnKivoComplete();
  std::shared_ptr<const Texture> GetAdTexture(int bannerIndex, bool isBackscreen);
  std::string GetAdURL(int bannerIndex, bool isBackscreen);
  void ProcessRequest(std::string URL);

  // A texture the manager holds, by its name or by its image address ("placeholder" too).
  std::shared_ptr<const Texture> TextureNamed(const std::string& name) override;

 private:
  Task LoadMainBannerImages();
  Task LoadBackscreenBannerImages();
  // Loads one banner image through the caches; leaves `result` null when it could not be loaded.
  Task LoadBannerImage(bool backscreen, std::string imageURL, std::shared_ptr<const Texture>* result);
  Task ProcessRequestRoutine(std::string URL);
  bool IsInstalled(const std::string& adurl) const;
  bool IsAdFlagSet(int k) const;
  std::shared_ptr<const Texture> Placeholder();
  // Puts a loaded image at position i of Main_BannerTextures, when the list still has that entry.
  void PutMainTexture(size_t i, std::shared_ptr<const Texture> texture);
  // Drops backscreen banner i from the link and image lists, where each has it.
  void DropBackscreenBanner(size_t i);

  bool mainKivoReady_ = false;
  bool backscreenKivoReady_ = false;
  float mainLastUpdated_ = 0;
  float backscreenLastUpdated_ = 0;
  std::shared_ptr<const Texture> placeholder_;
  int imageWritesInFlight_ = 0;
};

}  // namespace qm
