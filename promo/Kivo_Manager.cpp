/*
 * Fetches two JSON feeds of banners, chooses the entries to show, loads their images through a
 * memory and a disk cache, and gives the views an image and a link by banner number. The main and
 * the backscreen kind each run as a coroutine: read the feed, choose, load images, wait for the
 * end of the frame, mark as ready. Links, image addresses and textures are parallel lists, so one
 * index must mean the same banner in all three. A reset empties these lists but keeps the parsed
 * feed and the caches, so choosing again needs no new feed request.
 */
#include "promo/Kivo_Manager.h"

#include <algorithm>
#include <charconv>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/net/Address.h"
#include "engine/net/WebRequest.h"
#include "engine/packages/PackageLister.h"
#include "engine/store/Store.h"
#include "engine/ui/UI.h"

namespace qm {

Kivo_Manager* Kivo_Manager::Instance = nullptr;

namespace {

using nlohmann::json;

const char* const kReRunText = "(This is a re-run to include apps already installed)";

// An empty part matches nothing here, while find would report it at position 0 of any text.
// Otherwise an empty BundleID would exclude every main banner.
bool Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

std::string TrueFalse(bool b) { return b ? "True" : "False"; }

// Text made only of blanks becomes an empty string.
std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n\f\v";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The start of the UTF-8 character that ends just before `end`.
size_t CharStart(const std::string& s, size_t end) {
  // Steps back over UTF-8 continuation bytes (binary 10xxxxxx). For a digit followed by a two-byte
  // letter, end 3 starts at index 2 and stops at 1. `end` must be above 0, or the subtraction
  // wraps round.
  size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// One slot of a feed, its members read as text.
struct FeedSlot {
  std::string slotid, adurl, imgurl;
  std::string letter;  // the last character of "slotid"
  int screen = 0;      // the digit before it
};

// Numbers and booleans are taken as their JSON text, so 12 reads as "12" and true as "true". A
// missing member, null, an array or an object gives false and leaves `out` unchanged.
bool ReadText(const json& slot, const char* key, std::string& out) {
  auto it = slot.find(key);
  if (it == slot.end()) return false;
  if (it->is_string()) out = it->get<std::string>();
  else if (it->is_number() || it->is_boolean()) out = it->dump();
  else return false;
  return true;
}

// The returns use the comma operator: they store the reason in `why` and then yield false. After a
// failure the slot may be partly filled, so callers use it only when the result is true.
bool ReadSlot(const json& node, FeedSlot& slot, std::string& why) {
  if (!node.is_object()) return why = "a slot is not an object", false;
  auto member = [&](const char* key, std::string& out) {
    if (!ReadText(node, key, out)) return why = std::string("a slot has no text \"") + key + "\"", false;
    return true;
  };
  if (!member("slotid", slot.slotid) || !member("adurl", slot.adurl) || !member("imgurl", slot.imgurl)) return false;
  const std::string& id = slot.slotid;
  // Index 0 covers both an empty id and an id of one character; neither has room for a digit and a
  // letter.
  size_t last = id.empty() ? 0 : CharStart(id, id.size());
  if (last == 0) return why = "\"slotid\" \"" + id + "\" is shorter than two characters", false;
  size_t before = CharStart(id, last);
  // The distance must be one byte, which rules out a multi-byte character before the letter.
  if (last - before != 1 || id[before] < '0' || id[before] > '9')
    return why = "\"slotid\" \"" + id + "\" has no screen digit before its last character", false;
  // A single digit is read: "a2b" gives screen 2 and letter "b", and "a12b" gives the same.
  // Screens therefore lie between 0 and 9, and the main walk refuses 0.
  slot.screen = id[before] - '0';
  slot.letter = id.substr(last);
  return true;
}

// The pointer leads into `root` and holds only while that node is left unchanged. A null root
// gives null, which the walks treat as a feed of zero slots.
const json* SlotsOf(const json& root) {
  if (!root.is_object()) return nullptr;
  auto it = root.find("slots");
  return it != root.end() && it->is_array() ? &*it : nullptr;
}

// A banner whose entry in one of the parallel lists is missing (the list was written shorter).
void LogNoEntry(const char* kind, size_t i, const char* list, size_t entries, const char* outcome) {
  // `i` counts from 0, while the message uses the number from 1 by which views ask for a banner.
  Debug::LogWarning(std::string("Kivo banner ") + std::to_string(i + 1) + " (" + kind + ") has no entry in " + list +
                    " (" + std::to_string(entries) + " entries); " + outcome);
}

void LogMalformed(const char* kind, size_t feedPosition, const std::string& why) {
  Debug::LogWarning(std::string("Kivo feed (") + kind + ") stopped at slot " + std::to_string(feedPosition + 1) + ": " +
                    why + "; these banners stay hidden until the next start");
}

// The package name of a store link: the text between its first and second "="; the whole link when
// there is no such text (an empty name would match every link).
std::string PackageNameOf(const std::string& link) {
  // A link ending in "id=a.b" gives "a.b", and so does one ending in "id=a.b=c". A link without
  // "=" is compared whole.
  size_t first = link.find('=');
  if (first == std::string::npos) return link;
  size_t second = link.find('=', first + 1);
  std::string name = link.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  return name.empty() ? link : name;
}

bool IsWebAddress(const std::string& address) {
  const std::string scheme = AddressScheme(address);
  return scheme == "http" || scheme == "https";
}

// A relative image address is read from beside the feed (the bundled sample feed names its images
// so); an empty one stays empty. A feed from the web names web images only: what it says must never
// make the game read a file of the device.
std::string ImageAddress(const char* kind, const std::string& feed, const std::string& imgurl) {
  if (imgurl.empty()) return imgurl;
  // The resolved address is tested, not the raw text, so a name relative to the feed is not
  // refused for lacking a scheme of its own.
  std::string address = ResolveAddress(feed, imgurl);
  if (IsWebAddress(feed) && !IsWebAddress(address)) {
    Debug::LogWarning(std::string("Kivo feed (") + kind + ") from " + feed + " names the image " + imgurl +
                      ", which is not a web address; the banner gets no image");
    return "";
  }
  return address;
}

// Feeds are outside input: bounded before they are parsed.
constexpr JsonLimits kFeedLimits{8u << 20, 32};

// from_chars takes no leading "+", so one is removed first. The whole text must be a number that
// fits an int: " +5 " gives 5, while "5a" and an empty text fail. On failure `out` may already
// have been written.
bool ParseStamp(std::string text, int& out) {
  text = Trim(text);
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// Inspection views of the map fields.
struct CachedURLEntry {
  std::string URL;
  int TimeStamp = 0;
  void Reflect(Reflector& r) { QM_FIELDS(r, URL, TimeStamp); }
};
struct CachedTextureEntry {
  std::string URL;
  // Borrowed from the texture cache for the length of one inspection; the cache keeps the
  // ownership.
  const Texture* Image = nullptr;
  void Reflect(Reflector& r) {
    QM_FIELDS(r, URL);
    QM_FIELD_NAMED(r, "Texture", Image);
  }
};

}  // namespace

// ---------------------------------------------------------------- lifecycle

void Kivo_Manager::Awake() { Instance = this; }

void Kivo_Manager::OnDestroy() {
  // If another manager has taken over Instance since, its pointer stays.
  if (Instance == this) Instance = nullptr;
}

void Kivo_Manager::Start() {
  // The package list comes first because both walks read InstalledApps to leave out games the
  // player already has.
  UpdateInstalledPackages();
  StartCoroutine(FetchMainBanners({}));
  StartCoroutine(FetchBackscreenBanners(false));
}

void Kivo_Manager::Update() {
  // The key G chooses the main banners again; ResetMainBanners ignores it until the main kind is
  // ready.
  if (Input::GetKeyDown(KeyCode::G)) ResetMainBanners();
}

void Kivo_Manager::DebugLog(const std::string& Message) {
  if (CaptureDebugLog) DebugMessages.push_back(Message);
}

// ---------------------------------------------------------------- main fetch

Task Kivo_Manager::FetchMainBanners(std::vector<bool> SkipInstalledCheck) {
  // An empty vector means the first pass. A re-run carries one flag per screen, true where
  // installed games are let in.
  DebugLog(std::string("Fetching main banners..") + (SkipInstalledCheck.empty() ? "" : kReRunText));
  // The feed is requested only while none is stored, so re-runs and resets use the parsed one.
  // After a failed request or an unreadable body the node stays null, and a later fetch asks
  // again.
  if (MainRootNode.is_null()) {
    auto wwwJSON = WebRequest::Get(Kivo_AdURL);
    co_await wwwJSON->SendWebRequest();
    if (wwwJSON->failed()) {
      Debug::LogWarning("Kivo feed (Main) could not be fetched from " + Kivo_AdURL + ": " + wwwJSON->error());
      co_return;
    }
    bool read = ReadMainFeed(wwwJSON->text());
    // Releases the response before the images are loaded; ReadMainFeed has already stored what is
    // needed.
    wwwJSON.reset();
    if (!read) co_return;
  }
  std::vector<Kivo_Grouping> groupings;
  KivoWalk walk = GroupMainSlots(SkipInstalledCheck, groupings);
  if (walk == KivoWalk::Malformed) co_return;
  if (walk == KivoWalk::ReRun) {
    // GroupMainSlots has filled the flags by now, so the new coroutine starts with a vector that
    // is not empty, and that marks it as the re-run.
    StartCoroutine(FetchMainBanners(SkipInstalledCheck));
    co_return;
  }
  if (SelectMainBanners(SkipInstalledCheck, groupings) != KivoWalk::Chosen) co_return;
  co_await LoadMainBannerImages();
}

bool Kivo_Manager::ReadMainFeed(const std::string& body) {
  json root;
  std::string why;
  if (!ReadJson(body, kFeedLimits, root, why) || !SlotsOf(root)) {
    Debug::LogWarning("Kivo feed (Main) from " + Kivo_AdURL + " is not a feed (a JSON object with a \"slots\" array)" +
                      (why.empty() ? "" : ": " + why));
    return false;
  }
  // The feed lists its screens from the highest down, and the walks need screen 1 first. Slots for
  // screens 3, 3, 2, 1 are stored as 1, 2, 3, 3. Slots within one screen are reversed too.
  json slots = std::move(root["slots"]);
  std::reverse(slots.begin(), slots.end());
  MainRootNode = json::object();
  MainRootNode["slots"] = std::move(slots);
  return true;
}

// The package name may stand anywhere in the link.
bool Kivo_Manager::IsInstalled(const std::string& adurl) const {
  return std::any_of(InstalledApps.begin(), InstalledApps.end(), [&](const std::string& app) { return Contains(adurl, app); });
}

// `k` is the screen number minus one. Screens from the sixth on have no flag, so their rotation is
// worked out but not stored.
bool Kivo_Manager::IsAdFlagSet(int k) const {
  switch (k) {
    case 0: return isAd1;
    case 1: return isAd2;
    case 2: return isAd3;
    case 3: return isAd4;
    case 4: return isAd5;
    default: return false;
  }
}

// Checks the order of the screens, collects the eligible slots of each and appends one flag per
// screen to SkipInstalledCheck. In a re-run the new flags land behind the old ones, and lookups by
// screen index still find the old ones.
KivoWalk Kivo_Manager::GroupMainSlots(std::vector<bool>& SkipInstalledCheck, std::vector<Kivo_Grouping>& groupings) {
  const bool reRun = !SkipInstalledCheck.empty();
  groupings.clear();
  const json* slots = SlotsOf(MainRootNode);
  const size_t count = slots ? slots->size() : 0;
  int previous = 0;
  for (size_t i = 0; i < count; ++i) {
    FeedSlot slot;
    std::string why;
    bool ok = ReadSlot((*slots)[i], slot, why);
    // `previous` starts at 0, so the first screen must be 1. After that a screen may repeat or
    // rise by one: 1, 1, 2 passes, while 1, 3 and 1, 2, 1 stop the walk. The test against 1 is
    // needed because a leading screen 0 would equal `previous`.
    if (ok && (slot.screen < 1 || (slot.screen != previous && slot.screen != previous + 1))) {
      ok = false;
      why = "screen " + std::to_string(slot.screen) + " follows screen " + std::to_string(previous) +
            " (the feed lists its screens from the highest down to 1, none skipped)";
    }
    if (!ok) {
      // Turns the index in the reversed list back into the feed's own position: with 5 slots, i =
      // 0 is position 4 and is logged as slot 5.
      LogMalformed("Main", count - 1 - i, why);
      return KivoWalk::Malformed;
    }
    const size_t k = static_cast<size_t>(slot.screen - 1);
    // The group is added before the slot is judged, so a screen without candidates still has its
    // place. As screens rise by one, the new group is exactly groupings[k].
    if (slot.screen != previous) {
      groupings.emplace_back();
      groupings[k].ScreenID = slot.screen;
      previous = slot.screen;
    }
    // This game's own link is left out on the re-run as well; the flags lift only the installed
    // check.
    if (Contains(slot.adurl, BundleID)) continue;
    const bool letInstalled = k < SkipInstalledCheck.size() && SkipInstalledCheck[k];
    if (!letInstalled && IsInstalled(slot.adurl)) continue;
    groupings[k].SlotIDs.push_back(slot.letter);
  }
  bool needReRun = false;
  for (const Kivo_Grouping& g : groupings) {
    const bool empty = g.SlotIDs.empty();
    SkipInstalledCheck.push_back(empty);
    if (empty) {
      Debug::Log("All games in slot installed (Main) Screen ID: " + std::to_string(g.ScreenID));
      needReRun = true;
    }
  }
  // One re-run at most: a screen whose candidates are all this game stays empty even then.
  return needReRun && !reRun ? KivoWalk::ReRun : KivoWalk::Chosen;
}

// Walks the slots a second time with the same filters as GroupMainSlots, so positions here agree
// with the candidate counts there. The two filters must be changed together, or a counter may
// point past the last candidate.
KivoWalk Kivo_Manager::SelectMainBanners(const std::vector<bool>& SkipInstalledCheck,
                                         const std::vector<Kivo_Grouping>& groupings) {
  const json* slots = SlotsOf(MainRootNode);
  const size_t count = slots ? slots->size() : 0;
  const size_t screens = groupings.size();
  std::vector<std::string> links(screens), images(screens);
  std::vector<long long> counters(screens, 0);
  int current = 0;
  long long position = 0;
  for (size_t i = 0; i < count; ++i) {
    FeedSlot slot;
    std::string why;
    if (!ReadSlot((*slots)[i], slot, why) || slot.screen < 1 || static_cast<size_t>(slot.screen) > screens) {
      LogMalformed("Main", count - 1 - i, why.empty() ? "its screen changed between the walks" : why);
      return KivoWalk::Malformed;
    }
    const size_t k = static_cast<size_t>(slot.screen - 1);
    if (Contains(slot.adurl, BundleID)) continue;
    const bool letInstalled = k < SkipInstalledCheck.size() && SkipInstalledCheck[k];
    if (!letInstalled && IsInstalled(slot.adurl)) continue;
    if (slot.screen != current) {
      // The screen's first eligible slot: advance its stored rotation.
      const std::string key = "Kivo_ADSlot_" + std::to_string(k);
      const long long value = PlayerPrefs::GetInt(key, 0);
      const long long n = static_cast<long long>(groupings[k].SlotIDs.size());
      // With three candidates a stored 0 gives 1, 1 gives 2 and 2 goes back to 0. A negative
      // value, or one too large for the present count, also restarts at 0. The sum is made in long
      // long, so the largest int does not overflow.
      counters[k] = value >= 0 && value + 1 < n ? value + 1 : 0;
      // Without the flag the stored value stays, so the same position comes up at the next choice
      // if the candidates are unchanged.
      if (IsAdFlagSet(static_cast<int>(k))) PlayerPrefs::SetInt(key, static_cast<int>(counters[k]));
      current = slot.screen;
      position = 0;
    } else {
      ++position;
    }
    // `position` counts the screen's eligible slots in walk order, so one slot per screen matches.
    if (position == counters[k]) {
      links[k] = slot.adurl;
      images[k] = ImageAddress("Main", Kivo_AdURL, slot.imgurl);
    }
  }
  // A screen without a candidate adds empty strings, which keeps list index k on screen k + 1.
  // LoadMainBannerImages takes two empty strings as a screen with no banner.
  for (size_t k = 0; k < screens; ++k) {
    Main_BannerURLs.push_back(links[k]);
    Main_BannerImageURLs.push_back(images[k]);
  }
  return KivoWalk::Chosen;
}

// ---------------------------------------------------------------- backscreen fetch

Task Kivo_Manager::FetchBackscreenBanners(bool SkipInstalledCheck) {
  DebugLog(std::string("Fetching backscreen banners..") + (SkipInstalledCheck ? kReRunText : ""));
  if (BackscreenRootNode.is_null()) {
    auto wwwJSON = WebRequest::Get(Kivo_AdURL_Backscreen);
    co_await wwwJSON->SendWebRequest();
    if (wwwJSON->failed()) {
      Debug::LogWarning("Kivo feed (Backscreen) could not be fetched from " + Kivo_AdURL_Backscreen + ": " +
                        wwwJSON->error());
      co_return;
    }
    bool read = ReadBackscreenFeed(wwwJSON->text());
    wwwJSON.reset();
    if (!read) co_return;
  }
  KivoWalk walk = SelectBackscreenBanners(SkipInstalledCheck);
  if (walk == KivoWalk::Malformed) co_return;
  if (walk == KivoWalk::ReRun) {
    DebugLog("Less than " + std::to_string(Backscreen_AdLimit) + " games in slot installed (Backscreen)");
    // The lists are not cleared before the re-run: it adds installed games behind those the first
    // pass chose.
    StartCoroutine(FetchBackscreenBanners(true));
    co_return;
  }
  // The shuffle comes before loading because only the first Backscreen_AdLimit entries that load
  // are shown, so it also decides which candidates get a place.
  ShuffleBackscreenBanners();
  co_await LoadBackscreenBannerImages();
}

bool Kivo_Manager::ReadBackscreenFeed(const std::string& body) {
  json root;
  std::string why;
  if (!ReadJson(body, kFeedLimits, root, why) || !SlotsOf(root)) {
    Debug::LogWarning("Kivo feed (Backscreen) from " + Kivo_AdURL_Backscreen +
                      " is not a feed (a JSON object with a \"slots\" array)" + (why.empty() ? "" : ": " + why));
    return false;
  }
  // Kept in feed order; this kind has no rule about the order of screens.
  BackscreenRootNode = std::move(root);
  return true;
}

// Adds each slot whose package is not in the list yet. On the re-run this test also stops the
// first pass's choices from being entered twice.
KivoWalk Kivo_Manager::SelectBackscreenBanners(bool SkipInstalledCheck) {
  const json* slots = SlotsOf(BackscreenRootNode);
  const size_t count = slots ? slots->size() : 0;
  for (size_t i = 0; i < count; ++i) {
    FeedSlot slot;
    std::string why;
    if (!ReadSlot((*slots)[i], slot, why)) {
      LogMalformed("Backscreen", i, why);
      return KivoWalk::Malformed;
    }
    Debug::Log(std::to_string(slot.screen));
    bool rejected = !SkipInstalledCheck && IsInstalled(slot.adurl);
    for (size_t u = 0; u < Backscreen_BannerURLs.size() && !rejected; ++u)
      rejected = Contains(slot.adurl, PackageNameOf(Backscreen_BannerURLs[u]));
    if (rejected) continue;
    Backscreen_BannerURLs.push_back(slot.adurl);
    Backscreen_BannerImageURLs.push_back(ImageAddress("Backscreen", Kivo_AdURL_Backscreen, slot.imgurl));
  }
  // The size is compared as a signed number, so a negative limit is simply met and does not turn
  // into a huge unsigned one. With a limit of 3 and 2 links the first pass asks for a re-run; the
  // re-run accepts whatever it has.
  if (!SkipInstalledCheck && static_cast<long long>(Backscreen_BannerURLs.size()) < Backscreen_AdLimit)
    return KivoWalk::ReRun;
  return KivoWalk::Chosen;
}

void Kivo_Manager::ShuffleBackscreenBanners() {
  const size_t links = Backscreen_BannerURLs.size(), images = Backscreen_BannerImageURLs.size();
  if (links != images)
    Debug::LogWarning("Kivo backscreen banners: Backscreen_BannerURLs holds " + std::to_string(links) +
                      " entries and Backscreen_BannerImageURLs " + std::to_string(images) +
                      "; only the entries both hold are shuffled");
  const int count = static_cast<int>(std::min(links, images));
  // Position p is swapped with a random one from p to the end. Both lists use the same r, which
  // keeps a link beside its own image address.
  for (int p = 0; p < count; ++p) {
    int r = Random::Range(p, count);
    std::swap(Backscreen_BannerURLs[p], Backscreen_BannerURLs[r]);
    std::swap(Backscreen_BannerImageURLs[p], Backscreen_BannerImageURLs[r]);
  }
}

// ---------------------------------------------------------------- image loading

Kivo_Manager::ImageKey Kivo_Manager::SplitImageURL(const std::string& imgurl) {
  // The address before the first "?" is the cache key, and the text up to a second "?" is the
  // stamp: "ad.png?12?x" gives "ad.png" and 12.
  ImageKey key;
  size_t q1 = imgurl.find('?');
  key.address = imgurl.substr(0, q1);
  if (q1 != std::string::npos) {
    size_t q2 = imgurl.find('?', q1 + 1);
    std::string stampText = imgurl.substr(q1 + 1, q2 == std::string::npos ? std::string::npos : q2 - q1 - 1);
    // Set to 0 explicitly because a failed ParseStamp may leave a partial number, such as 5 from
    // "5a".
    if (!ParseStamp(stampText, key.stamp)) key.stamp = 0;
  }
  return key;
}

// Derives the disk name from the last part of the address. "img/ad.v2.png#x" with stamp 7 loses
// "#x", splits at its last dot and becomes "ad.v2_7.png". As the stamp is part of the name, a new
// stamp looks for a new file.
Kivo_Manager::CacheFile Kivo_Manager::CacheFileFor(const std::string& address, int stamp) {
  std::string path = address.substr(0, address.find('#'));
  size_t slash = path.find_last_of("/\\");
  std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = segment.rfind('.');
  std::string base = dot == std::string::npos ? segment : segment.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : segment.substr(dot + 1);
  CacheFile file;
  // The name comes from the feed, so it passes through SafeFileName before it joins a path. A
  // segment such as ".png" has no base and is called "image".
  file.baseName = base.empty() ? "image" : SafeFileName(base, 80);
  file.extension = extension.empty() ? "" : "." + SafeFileName(extension, 12);
  file.fileName = file.baseName + "_" + std::to_string(stamp) + file.extension;
  file.relativePath = std::string(kCacheDir) + "/" + file.fileName;
  return file;
}

// Answers from the memory cache alone; files on disk are looked for later. A different stamp,
// lower or higher, counts as out of date.
bool Kivo_Manager::NeedToDownload(const std::string& URL, int TimeStamp) {
  auto it = CachedURLs.find(URL);
  if (it == CachedURLs.end()) {
    DebugLog("We need to download " + URL + " because we haven't cached it yet!");
    return true;
  }
  if (it->second == TimeStamp) {
    DebugLog("Don't need to re-download " + URL +
             " because we have it stored in a list and the timestamp is up to date!");
    return false;
  }
  DebugLog("We need to re-download " + URL + " because it's out of date!");
  return true;
}

// Both maps are written together. NeedToDownload looks at the stamps alone, so a stamp without a
// texture would make LoadBannerImage return null without trying to load.
void Kivo_Manager::SetCachedTexture(const std::string& URL, int TimeStamp, std::shared_ptr<const Texture> DLTexture) {
  CachedTextures[URL] = std::move(DLTexture);
  CachedURLs[URL] = TimeStamp;
}

// "null" stores an entry without a texture. An unknown name is logged and leaves both maps
// unchanged.
void Kivo_Manager::SetCachedTextureByName(const std::string& URL, int TimeStamp, const std::string& TextureOf) {
  std::shared_ptr<const Texture> texture;
  if (TextureOf != "null") {
    auto it = CachedTextures.find(TextureOf);
    if (it == CachedTextures.end()) return Debug::LogError("SetCachedTexture: the cache holds no texture for " + TextureOf);
    texture = it->second;
  }
  SetCachedTexture(URL, TimeStamp, std::move(texture));
}

// Built at the first request and then shared by the banners that wait for an image: 100 by 100
// pixels of 4 bytes, 40000 in all.
std::shared_ptr<const Texture> Kivo_Manager::Placeholder() {
  if (!placeholder_) {
    auto t = std::make_shared<Texture>();
    t->name = "placeholder";
    t->width = t->height = 100;
    t->pixels.assign(100 * 100 * 4, 205);
    placeholder_ = std::move(t);
  }
  return placeholder_;
}

// Tries memory, then the disk file, then the web. `result` is written only on success, so a caller
// that starts with null can tell a failure. It must point to something that lives until this
// coroutine ends; the callers await it and pass a local of their own.
Task Kivo_Manager::LoadBannerImage(bool backscreen, std::string imageURL, std::shared_ptr<const Texture>* result) {
  const std::string kind = backscreen ? "(Backscreen)" : "(Main)";
  auto details = [&](const std::string& line) {
    if (backscreen) Debug::Log(line);
    else DebugLog(line);
  };
  ProfileFiles files = ProfileFiles::Current();
  bool retried = false;
  // An image address the feed was not allowed to name was dropped when the banner was chosen.
  if (imageURL.empty()) co_return;
  // Runs twice at most: only an unreadable disk file leads to a repeat, and `retried` then forces
  // the download.
  for (;;) {
    ImageKey URLParts = SplitImageURL(imageURL);
    const int KivoTimeStamp = URLParts.stamp;
    if (!NeedToDownload(URLParts.address, KivoTimeStamp)) {
      *result = CachedTextures[URLParts.address];
      co_return;
    }
    DebugLog((backscreen ? "Re-downloading (backscreen) " : "Re-downloading (main) ") + URLParts.address);
    CacheFile file = CacheFileFor(URLParts.address, KivoTimeStamp);
    std::string LocalName = files.AbsolutePath(file.relativePath);
    // True once the image is requested from its own address. It decides whether a failure deletes
    // the disk file or gives up, and whether success writes the file or just renews its time.
    bool NeedToRewrite = false;
    bool FileExists = files.Exists(file.relativePath);
    details("Filename: " + file.baseName);
    details("Filetype: " + file.extension);
    details("FullFilename: " + file.fileName);
    details("LocalName: " + LocalName);

    std::shared_ptr<WebRequest> wwwJSON;
    // After an unreadable file was deleted the repeat always downloads, even if the file would not go.
    if (FileExists && UseCaching && !retried) {
      DebugLog(backscreen ? "A local file was found and caching is enabled!"
                          : "A local file was found and caching is enabled! (Main)");
      wwwJSON = WebRequest::GetTexture(FileAddress(LocalName));
    } else {
      DebugLog((backscreen ? "Re-downloading banner from URL: " : "Re-downloading (main) banner from URL: ") + imageURL);
      // The full address is requested, stamp included; only the cache key goes without it.
      wwwJSON = WebRequest::GetTexture(imageURL);
      NeedToRewrite = true;
    }
    // TextureNamed can find the texture by this name later.
    wwwJSON->textureName = file.fileName;
    co_await wwwJSON->SendWebRequest();

    if (wwwJSON->failed()) {
      DebugLog("Kivo Image " + kind + " Error: " + wwwJSON->error());
      if (!NeedToRewrite) {
        DebugLog("Kivo Image " + kind + " is corrupt and will be deleted!");
        files.Delete(file.relativePath);
        retried = true;
        continue;
      }
      // Nothing is written and nothing cached, so the next start tries the download again.
      Debug::LogWarning("Kivo banner image " + imageURL + " could not be loaded: " + wwwJSON->error());
      co_return;
    }
    if (!NeedToRewrite) {
      DebugLog("Kivo Image " + kind + " SettingLastWriteTime!");
      std::string error;
      // The sweep goes by the last write time, so renewing it keeps a file that is still in use. A
      // failure here is only noted; the image is shown all the same.
      if (!files.SetLastWriteTime(file.relativePath, std::chrono::system_clock::now(), error))
        DebugLog("Kivo Image " + kind + " File IO Exception with set last write time: " + error);
    } else {
      DebugLog("Kivo Image " + kind + " WritingAllBytes!");
      auto write = files.WriteAllBytesAsync(file.relativePath, wwwJSON->bytes());
      // While the count is above 0, CleanOldCacheData leaves temporary files alone, since one may
      // belong to this write. It must go up before the wait and down after it. `write` has to stay
      // alive across the wait, which holds only a plain pointer.
      ++imageWritesInFlight_;
      co_await AsyncWait{write.get()};
      --imageWritesInFlight_;
      if (write->failed()) DebugLog("Kivo Image " + kind + " File IO Exception with write all bytes: " + write->error());
    }
    std::shared_ptr<const Texture> texture = wwwJSON->texture();
    // Reached even if the file could not be written: the image then serves this session from
    // memory.
    SetCachedTexture(URLParts.address, KivoTimeStamp, texture);
    *result = std::move(texture);
    wwwJSON.reset();
    co_return;
  }
}

void Kivo_Manager::PutMainTexture(size_t i, std::shared_ptr<const Texture> texture) {
  // The list may have become shorter while the image was loading, so the index is checked again.
  if (i < Main_BannerTextures.size()) Main_BannerTextures[i] = std::move(texture);
  else LogNoEntry("Main", i, "Main_BannerTextures", Main_BannerTextures.size(), "its image is not shown");
}

// The lists may be written between the frames of the loop: each pass reads them afresh.
Task Kivo_Manager::LoadMainBannerImages() {
  for (size_t i = 0; i < Main_BannerURLs.size(); ++i) {
    // The placeholder goes in before any skip or wait, so texture i belongs to link i on every
    // path below. A failed load simply leaves it there.
    Main_BannerTextures.push_back(Placeholder());
    // An empty list admits all screens. Otherwise a screen that is not named keeps its
    // placeholder; i = 0 is screen 1.
    if (!includedScreenIDs.empty() &&
        std::find(includedScreenIDs.begin(), includedScreenIDs.end(), static_cast<int>(i + 1)) == includedScreenIDs.end())
      continue;
    if (i >= Main_BannerImageURLs.size()) {
      LogNoEntry("Main", i, "Main_BannerImageURLs", Main_BannerImageURLs.size(), "it keeps the placeholder");
      continue;
    }
    if (Main_BannerURLs[i].empty() && Main_BannerImageURLs[i].empty()) {
      PutMainTexture(i, nullptr);  // a screen without an eligible game shows no banner
      continue;
    }
    std::shared_ptr<const Texture> texture;
    co_await LoadBannerImage(false, Main_BannerImageURLs[i], &texture);
    if (texture) PutMainTexture(i, std::move(texture));
  }
  co_await WaitForEndOfFrame{};
  DebugLog("Main Kivo marked as ready!");
  // Set before OnKivoComplete, which tests both ready flags. The time follows without a wait
  // between, so a view that sees the flag also sees the new time.
  mainKivoReady_ = true;
  mainLastUpdated_ = static_cast<float>(Time::time());
  OnKivoComplete();
}

Task Kivo_Manager::LoadBackscreenBannerImages() {
  size_t i = 0;
  // Worked out anew for each pass, because dropping a banner shortens the list. A negative limit
  // counts as 0.
  auto wanted = [this] {
    return std::min(static_cast<size_t>(std::max(Backscreen_AdLimit, 0)), Backscreen_BannerURLs.size());
  };
  // `i` moves on only after a success. With limit 2 and links A, B, C, where B fails, A loads, B
  // is dropped, C moves to index 1 and loads, so the lists begin A, C.
  while (i < wanted()) {
    if (i >= Backscreen_BannerImageURLs.size()) {
      LogNoEntry("Backscreen", i, "Backscreen_BannerImageURLs", Backscreen_BannerImageURLs.size(), "it is dropped");
      DropBackscreenBanner(i);
      continue;
    }
    std::shared_ptr<const Texture> texture;
    co_await LoadBannerImage(true, Backscreen_BannerImageURLs[i], &texture);
    if (!texture) {
      // Dropped, so the lists stay parallel to the textures; the next candidate moves up.
      DropBackscreenBanner(i);
      continue;
    }
    Backscreen_BannerTextures.push_back(std::move(texture));
    Debug::Log("test>>>>>>" + std::to_string(Backscreen_BannerTextures.size()));
    ++i;
  }
  co_await WaitForEndOfFrame{};
  DebugLog("Backscreen Kivo marked as ready!");
  backscreenKivoReady_ = true;
  backscreenLastUpdated_ = static_cast<float>(Time::time());
  OnKivoComplete();
}

// Each list is checked by itself, since one may be shorter than the other.
void Kivo_Manager::DropBackscreenBanner(size_t i) {
  for (std::vector<std::string>* list : {&Backscreen_BannerURLs, &Backscreen_BannerImageURLs})
    if (i < list->size()) list->erase(list->begin() + static_cast<long>(i));
}

void Kivo_Manager::CleanOldCacheData() {
  // Set before the early returns, so OnKivoComplete starts the cleaning once per session even when
  // there was nothing to clean.
  CacheCleanedThisSession = true;
  DebugLog("Cleaning old cache data!");
  if (Application::persistentDataPath().empty()) {
    DebugLog("Application data path was null or empty!");
    return;
  }
  ProfileFiles profile = ProfileFiles::Current();
  std::vector<std::string> files = profile.ListFiles(kCacheDir);
  if (files.empty()) {
    DebugLog("No files found in data directory! (Probably a clean install)");
    return;
  }
  // A temporary file that no write of this run is using was left by a crash between writing a
  // cached image and renaming it into place.
  if (imageWritesInFlight_ == 0)
    for (const std::string& f : files)
      if (ProfileDir::IsTemporaryName(f.substr(f.rfind('/') + 1))) profile.Delete(f);
  SweepCacheFiles(files, std::chrono::system_clock::now());
}

// A file goes as soon as its age reaches kCacheLifetime, equality included. One whose write time
// cannot be read is left, and that also covers names in the list that were deleted just before.
void Kivo_Manager::SweepCacheFiles(const std::vector<std::string>& files, CalendarTime now) {
  ProfileFiles profile = ProfileFiles::Current();
  for (const std::string& f : files) {
    std::optional<CalendarTime> written = profile.GetLastWriteTime(f);
    if (written && *written + kCacheLifetime <= now) profile.Delete(f);
  }
}

// ---------------------------------------------------------------- manager operations

std::vector<std::string> Kivo_Manager::ParseInstalledPackages(const std::string& answer) {
  // "a.b, c.d," loses its last character, is split at the commas and trimmed, and gives "a.b" and
  // "c.d". The answer must end with a comma, because the last character is removed without a look
  // at it.
  std::vector<std::string> names;
  std::string text = Trim(answer);
  if (text.empty()) return names;
  text.pop_back();  // the trailing ","
  size_t start = 0;
  // An end without a comma sets `start` to size + 1, which ends the loop after the last piece.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    // A piece of blanks would match every link, so it is left out like an empty one.
    std::string name = Trim(text.substr(start, comma - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = comma + 1;
  }
  return names;
}

void Kivo_Manager::UpdateInstalledPackages() {
  // Cleared before the queries, so if neither gives an answer no app counts as installed.
  InstalledApps.clear();
  DebugLog("Updating Installed packages!");
  std::optional<std::string> answers[] = {PackageLister::GetInstalledPackages("com.ombrelo."),
                                          PackageLister::GetInstalledPackages("com.tervix.")};
  auto present = [](const std::optional<std::string>& a) { return a && !a->empty(); };
  if (!present(answers[0]) && !present(answers[1])) {
    DebugLog("Installed package list was null or empty!");
    return;
  }
  // One answer may be missing while the other is used; the names of both go into one list.
  for (const auto& answer : answers) {
    if (!present(answer)) continue;
    std::vector<std::string> names = ParseInstalledPackages(*answer);
    if (names.empty()) Debug::Log("Installed package array length was 0");
    for (auto& n : names) InstalledApps.push_back(std::move(n));
  }
}

void Kivo_Manager::ResetMainBanners() {
  // Until the kind is ready, its coroutine may still be adding to these lists, so a reset is
  // ignored.
  if (!mainKivoReady_) return;
  mainKivoReady_ = false;
  Main_BannerURLs.clear();
  Main_BannerImageURLs.clear();
  Main_BannerTextures.clear();
  StartCoroutine(FetchMainBanners({}));
}

void Kivo_Manager::ResetBackscreenBanners() {
  if (!backscreenKivoReady_) return;
  backscreenKivoReady_ = false;
  // The lists must be empty before the new choice: SelectBackscreenBanners appends, and it would
  // reject the old links as duplicates.
  Backscreen_BannerURLs.clear();
  Backscreen_BannerImageURLs.clear();
  Backscreen_BannerTextures.clear();
  StartCoroutine(FetchBackscreenBanners(false));
}

void Kivo_Manager::OnKivoComplete() {
  // Refreshed after each kind completes, so the next choice knows of games installed in the
  // meantime.
  UpdateInstalledPackages();
  // Cleaning waits for both kinds because by then the disk files they loaded have had their write
  // times renewed, and the sweep spares them.
  if (mainKivoReady_ && backscreenKivoReady_ && !CacheCleanedThisSession) CleanOldCacheData();
}

std::shared_ptr<const Texture> Kivo_Manager::GetAdTexture(int bannerIndex, bool isBackscreen) {
  Debug::Log("GetAdTexture requested! bannerIndex:" + std::to_string(bannerIndex) + ", isBackscreen:" +
             TrueFalse(isBackscreen));
  Debug::Log("COUNT IS>>>>>>>>>>>>>>" + std::to_string(Backscreen_BannerTextures.size()));
  const auto& list = isBackscreen ? Backscreen_BannerTextures : Main_BannerTextures;
  // Banner numbers start at 1. The test against 1 comes before the cast, which would turn a
  // negative number into a huge one. Kivo_Handler takes null as "no image until the next fetch".
  if (bannerIndex < 1 || static_cast<size_t>(bannerIndex) > list.size()) return nullptr;
  return list[bannerIndex - 1];
}

std::string Kivo_Manager::GetAdURL(int bannerIndex, bool isBackscreen) {
  Debug::Log("BannerIndex>>>>>>>>>>>" + std::to_string(bannerIndex));
  const auto& list = isBackscreen ? Backscreen_BannerURLs : Main_BannerURLs;
  // A number outside the list gives an empty link, and then a press opens nothing.
  std::string link = bannerIndex >= 1 && static_cast<size_t>(bannerIndex) <= list.size() ? list[bannerIndex - 1] : "";
  DebugLog("GetAdURL requested! bannerIndex:" + std::to_string(bannerIndex) + ", isBackscreen:" + TrueFalse(isBackscreen));
  DebugLog("GetAdURL return URL: " + link);
  return link;
}

// Looks for the placeholder, then for a cache address, then for a texture name among the shown
// banners and last in the whole cache. The first match wins if several textures share a name.
std::shared_ptr<const Texture> Kivo_Manager::TextureNamed(const std::string& name) {
  if (name == "placeholder") return Placeholder();
  if (auto it = CachedTextures.find(name); it != CachedTextures.end() && it->second) return it->second;
  for (const auto* list : {&Main_BannerTextures, &Backscreen_BannerTextures})
    for (const auto& t : *list)
      if (t && t->name == name) return t;
  for (const auto& [address, t] : CachedTextures)
    if (t && t->name == name) return t;
  return nullptr;
}

void Kivo_Manager::ProcessRequest(std::string URL) { StartCoroutine(ProcessRequestRoutine(std::move(URL))); }

// Sends the request and drops the answer, failures included. The address is taken by value so that
// it lives as long as the coroutine.
Task Kivo_Manager::ProcessRequestRoutine(std::string URL) {
  auto request = WebRequest::Get(URL);
  co_await request->SendWebRequest();
  request.reset();
}

// ---------------------------------------------------------------- inspection

// The parsed feeds as inspection shows them: bounded, however large the feed.
std::string Kivo_Manager::MainFeedText() const { return MainRootNode.is_null() ? "" : InspectJson(MainRootNode); }
std::string Kivo_Manager::BackscreenFeedText() const {
  return BackscreenRootNode.is_null() ? "" : InspectJson(BackscreenRootNode);
}

void Kivo_Manager::Reflect(Reflector& r) {
  QM_STATICS(r, Instance);
  QM_FIELDS(r, BundleID);
  // The two caches are maps; they are shown as lists of entries built for the occasion.
  std::vector<CachedURLEntry> cachedURLs;
  // These entries are copies, so the lists are offered read-only: a change to them would not reach
  // the maps.
  for (auto& [url, stamp] : CachedURLs) cachedURLs.push_back({url, stamp});
  r.ReadOnly("CachedURLs", cachedURLs);
  std::vector<CachedTextureEntry> cachedTextures;
  for (auto& [url, tex] : CachedTextures) cachedTextures.push_back({url, tex.get()});
  r.ReadOnly("CachedTextures", cachedTextures);
  QM_READONLY(r, Main_KivoReady);
  QM_FIELDS(r, includedScreenIDs, Kivo_AdURL, Kivo_AdURL_Backscreen, Main_BannerURLs, Main_BannerImageURLs,
            Main_BannerTextures);
  QM_READONLY(r, Backscreen_KivoReady);
  QM_FIELDS(r, Backscreen_AdLimit, Backscreen_BannerURLs, Backscreen_BannerImageURLs, Backscreen_BannerTextures,
            InstalledApps);
  QM_READONLY(r, MainLastUpdated, BackscreenLastUpdated);
  QM_FIELDS(r, UseCaching, CacheCleanedThisSession);
  QM_READONLY_NAMED(r, "BackscreenRootNode", BackscreenFeedText);
  QM_READONLY_NAMED(r, "MainRootNode", MainFeedText);
  QM_FIELDS(r, isAd1, isAd2, isAd3, isAd4, isAd5);
  QM_METHODS(r, ResetMainBanners, ResetBackscreenBanners, UpdateInstalledPackages, CleanOldCacheData,
              OnKivoComplete, ProcessRequest, DebugLog, NeedToDownload, GetAdTexture, GetAdURL);
  // The fetches are coroutines, so their names lead to methods that start them.
  r.Method("FetchMainBanners", this, &Kivo_Manager::StartFetchMainBanners);
  r.Method("FetchBackscreenBanners", this, &Kivo_Manager::StartFetchBackscreenBanners);
  // Bound to the variant that takes a texture's cache address as text, since a call by name cannot
  // pass the shared pointer.
  r.Method("SetCachedTexture", this, &Kivo_Manager::SetCachedTextureByName);
}

}  // namespace qm
