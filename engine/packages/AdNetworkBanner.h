// The ad network library's banner views: a strip of advert at a screen position, or at a custom
// place and size. A loaded view is on screen unless hidden; loading again replaces its content.
#pragma once
#include <memory>
#include <string>

#include "engine/packages/AdNetwork.h"

namespace qm {

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
QM_ENUM(AdPosition, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center);

struct AdSize {
  enum class Type { Standard, SmartBanner, Custom };
  int width = 320;
  int height = 50;
  Type type = Type::Standard;  // a smart banner takes the screen's width

  static const AdSize Banner;           // 320 x 50
  static const AdSize MediumRectangle;  // 300 x 250
  static const AdSize IABBanner;        // 468 x 60
  static const AdSize Leaderboard;      // 728 x 90
  static const AdSize SmartBanner;      // screen width x 50
  static AdSize Custom(int width, int height) { return {width, height, Type::Custom}; }
  bool operator==(const AdSize&) const = default;
};

inline const AdSize AdSize::Banner{320, 50, AdSize::Type::Standard};
inline const AdSize AdSize::MediumRectangle{300, 250, AdSize::Type::Standard};
inline const AdSize AdSize::IABBanner{468, 60, AdSize::Type::Standard};
inline const AdSize AdSize::Leaderboard{728, 90, AdSize::Type::Standard};
inline const AdSize AdSize::SmartBanner{0, 50, AdSize::Type::SmartBanner};

// An entry point's argument: a library size by its name (`Banner`, `MediumRectangle`, `IABBanner`,
// `Leaderboard`, `SmartBanner`), or a custom size as `width,height`.
bool ParseArgument(const std::string& text, AdSize& out, std::string& why);

class BannerView final : public std::enable_shared_from_this<BannerView> {
 public:
  // `slot` is the caller's slot number; it only labels the journal lines.
  static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, AdPosition position, int slot = 0);
  // A view whose top-left corner sits at (x, y) screen points.
  static std::shared_ptr<BannerView> Create(std::string adUnitId, AdSize size, int x, int y, int slot = 0);

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  // Removes the view for good; its events are no longer delivered.
  void Destroy();

  const std::string& adUnitId() const { return adUnitId_; }
  int slot() const { return slot_; }
  const AdSize& size() const { return size_; }
  AdPosition position() const { return position_; }
  bool customPosition() const { return customPosition_; }
  int x() const { return x_; }
  int y() const { return y_; }
  bool isLoaded() const { return loaded_ && !destroyed_; }
  bool isHidden() const { return hidden_; }
  bool isDestroyed() const { return destroyed_; }
  bool isOnScreen() const { return isLoaded() && !hidden_; }

  AdEvent<> OnAdLoaded;
  AdEvent<const AdError&> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdClosed;

  void Reflect(Reflector& r);

 private:
  BannerView(std::string adUnitId, AdSize size, int slot) : adUnitId_(std::move(adUnitId)), size_(size), slot_(slot) {}
  void Answer(unsigned loadId, const AdError* error);

  std::string adUnitId_;
  AdSize size_;
  int slot_;
  AdPosition position_ = AdPosition::Bottom;
  bool customPosition_ = false;
  int x_ = 0, y_ = 0;
  bool loaded_ = false;
  bool hidden_ = false;
  bool destroyed_ = false;
  unsigned loadId_ = 0;
};

}  // namespace qm
