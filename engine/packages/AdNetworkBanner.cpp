// Loading, showing, hiding and destroying the simulated banner views.
#include "engine/packages/AdNetworkBanner.h"

#include <utility>

#include "engine/core/NumberText.h"

namespace qm {

// Banner calls become state flags, journal lines and events queued on the ad network. LoadAd
// numbers each request and Answer, run in a later frame, accepts just the newest one on a view
// that still exists. Visibility is kept apart from loading, so a view can be hidden before its
// content arrives and shown afterwards. Size arguments are parsed here too, and the output is
// written only on success.
bool ParseArgument(const std::string& text, AdSize& out, std::string& why) {
  static const std::pair<const char*, const AdSize*> kNamed[] = {{"Banner", &AdSize::Banner},
                                                                  {"MediumRectangle", &AdSize::MediumRectangle},
                                                                  {"IABBanner", &AdSize::IABBanner},
                                                                  {"Leaderboard", &AdSize::Leaderboard},
                                                                  {"SmartBanner", &AdSize::SmartBanner}};
  // Names must match exactly, including case.
  for (const auto& [name, size] : kNamed)
    if (text == name) return out = *size, true;
  const size_t comma = text.find(',');
  int width = 0, height = 0;
  // "300,100" splits at the first comma into width 300 and height 100; text without a comma falls
  // through to the error.
  if (comma != std::string::npos && ParseNumberIn(std::string_view(text).substr(0, comma), 1, 10000, width) &&
      ParseNumberIn(std::string_view(text).substr(comma + 1), 1, 10000, height))
    return out = AdSize::Custom(width, height), true;
  why = "not an ad size (Banner, MediumRectangle, IABBanner, Leaderboard, SmartBanner, or width,height): " + text;
  return false;
}

// The view must be owned by a shared_ptr from the start, because LoadAd calls shared_from_this.
// The private constructor rules out make_shared.
std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, AdPosition position, int slot) {
  std::shared_ptr<BannerView> view(new BannerView(std::move(adUnitId), size, slot));
  view->position_ = position;
  return view;
}

std::shared_ptr<BannerView> BannerView::Create(std::string adUnitId, AdSize size, int x, int y, int slot) {
  std::shared_ptr<BannerView> view(new BannerView(std::move(adUnitId), size, slot));
  // position_ keeps its default of Bottom here, so readers must check customPosition_ before using
  // it.
  view->customPosition_ = true;
  view->x_ = x;
  view->y_ = y;
  return view;
}

void BannerView::LoadAd(const AdRequest& request) {
  if (destroyed_) return;
  AdNetwork& net = AdNetwork::Get();
  net.WriteJournal(JournalEffect::AdRequest, {"banner", slot_, adUnitId_, AdNetwork::NpaText(request)});
  // With two loads in flight numbered 1 and 2, answer 1 no longer matches loadId_ and is dropped.
  // loaded_ is left alone, so earlier content stays up while a reload is pending.
  const unsigned id = ++loadId_;
  auto self = shared_from_this();
  // An empty ID fails without the load latency, but still through the queue, so handlers added
  // right after LoadAd are called.
  if (adUnitId_.empty()) {
    net.Post([self, id] {
      AdError error{1, "Invalid request: the ad unit ID is empty"};
      self->Answer(id, &error);
    });
    return;
  }
  net.PostLoad(AdKind::Banner, [self, id](const AdError* error) { self->Answer(id, error); });
}

void BannerView::Answer(unsigned loadId, const AdError* error) {
  if (destroyed_ || loadId != loadId_) return;
  if (error) {
    OnAdFailedToLoad.Raise(*error);
    return;
  }
  loaded_ = true;
  // A hidden view gets no show line here; Show writes it once the view is revealed.
  if (!hidden_) AdNetwork::Get().WriteJournal(JournalEffect::AdShow, {"banner", slot_});
  OnAdLoaded.Raise();
}

void BannerView::Show() {
  if (destroyed_) return;
  const bool wasHidden = hidden_;
  hidden_ = false;
  // Requiring a change from hidden keeps repeated Show calls from writing extra lines. Before
  // loading nothing is written, since Answer will do it.
  if (loaded_ && wasHidden) AdNetwork::Get().WriteJournal(JournalEffect::AdShow, {"banner", slot_});
}

void BannerView::Hide() {
  if (destroyed_) return;
  hidden_ = true;
  AdNetwork::Get().WriteJournal(JournalEffect::AdHide, {"banner", slot_});
}

void BannerView::Destroy() {
  if (destroyed_) return;
  // Answers still queued find this flag set and return without raising anything.
  destroyed_ = true;
  loaded_ = false;
  AdNetwork::Get().WriteJournal(JournalEffect::AdDestroy, {"banner", slot_});
}

void BannerView::Reflect(Reflector& r) {
  QM_READONLY(r, adUnitId, slot);
  r.ReadOnly("width", size_.width);
  r.ReadOnly("height", size_.height);
  QM_READONLY(r, position, customPosition, x, y);
  QM_READONLY_NAMED(r, "loaded", isLoaded);
  QM_READONLY_NAMED(r, "hidden", isHidden);
  QM_READONLY_NAMED(r, "destroyed", isDestroyed);
}

}  // namespace qm
