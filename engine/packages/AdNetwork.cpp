// The simulated ad network's event queue, load answers and start-up.
#include "engine/packages/AdNetwork.h"

#include <algorithm>

#include "engine/packages/AdNetworkFullScreen.h"

namespace qm {

namespace {
// Events are queued here and delivered at the start of a later frame, so a caller's handlers do
// not run inside the call that caused them. Post and PostLoad add closures to one pending list,
// and BeforeFrame takes out those that are due and runs them in queue order. BeginShow and EndShow
// guard the single full-screen slot, with the closing event passing through the same queue.
constexpr double kTimeEpsilon = 1e-6;
}

const char* AdKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
    case AdKind::RewardedInterstitial: return "rewardedinterstitial";
    case AdKind::AppOpen: return "appopen";
  }
  return "unknown";
}

AdNetwork& AdNetwork::Get() { return Runtime::Current()->GetModule<AdNetwork>(); }

void AdNetwork::BeforeFrame() {
  if (pending_.empty()) return;
  const long long frame = rt_.time().frameCount;
  const double now = rt_.realTime();
  // Due events move to a second list because handlers may post new ones, which would invalidate a
  // loop over pending_.
  delivering_.clear();
  size_t keep = 0;
  for (size_t i = 0; i < pending_.size(); ++i) {
    Pending& p = pending_[i];
    // The epsilon absorbs rounding in the clock: an event due at 3.5 is delivered when now is
    // 3.4999995.
    if (p.frame < frame && now + kTimeEpsilon >= p.due) {
      delivering_.push_back(std::move(p));
    } else {
      // Skipping the move when keep equals i avoids moving an entry onto itself, which could lose
      // its closure.
      if (keep != i) pending_[keep] = std::move(p);
      ++keep;
    }
  }
  pending_.erase(pending_.begin() + static_cast<long>(keep), pending_.end());
  // Handlers may queue more; those land in pending_ and wait for a later frame.
  for (Pending& p : delivering_) {
    // Catching per event lets the remaining ones run after one handler throws.
    try {
      p.deliver();
    } catch (...) {
      rt_.LogException("an ad network event", nullptr, std::current_exception());
    }
  }
  delivering_.clear();
}

void AdNetwork::Post(std::function<void()> deliver) {
  pending_.push_back({rt_.time().frameCount, rt_.realTime(), std::move(deliver)});
}

void AdNetwork::PostLoad(AdKind kind, std::function<void(const AdError*)> answer) {
  // Latency is read at queue time and clamped, so a negative setting means no delay, though the
  // answer still waits for a later frame.
  const double latency = std::max(0.0, AdNetworkControl::Of(rt_.env()).latency);
  auto deliver = [this, kind, answer = std::move(answer)] {
    // The network answers with what holds when the answer comes back.
    if (!rt_.env().networkReachable) {
      AdError error{2, "Network error"};
      // The error lives on this stack frame, so an answer must copy it to keep it.
      answer(&error);
    } else if (!AdNetworkControl::Of(rt_.env()).Fills(AdKindName(kind))) {
      AdError error{3, "No fill"};
      answer(&error);
    } else {
      answer(nullptr);
    }
  };
  pending_.push_back({rt_.time().frameCount, rt_.realTime() + latency, std::move(deliver)});
}

bool AdNetwork::BeginShow(std::shared_ptr<FullScreenAd> ad) {
  if (onShow_) return false;
  onShow_ = std::move(ad);
  return true;
}

bool AdNetwork::EndShow(bool completed) {
  if (!onShow_) return false;
  // The slot is freed at once, so another advert can begin before this one's dismissal arrives;
  // the closure keeps this one alive until then.
  std::shared_ptr<FullScreenAd> ad = std::move(onShow_);
  onShow_.reset();
  ad->LeaveScreen();
  Post([ad, completed] { ad->DeliverDismissed(completed); });
  return true;
}

std::string AdNetwork::NpaText(const AdRequest& request) {
  auto it = request.extras().find("npa");
  return it == request.extras().end() ? "-" : it->second;
}

namespace MobileAds {
void Initialize(std::function<void(const InitializationStatus&)> done) {
  AdNetwork& net = AdNetwork::Get();
  net.WriteJournal(JournalEffect::AdInit);
  net.Post([&net, done = std::move(done)] {
    // The flag is set before the callback, so `done` already sees initialized() as true.
    net.MarkInitialized();
    if (done) done(InitializationStatus{});
  });
}
}  // namespace MobileAds

}  // namespace qm
