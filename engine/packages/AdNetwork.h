// The ad network's client library, simulated on the device: start-up, requests with extras, the
// events of the advert objects, and the runtime module that answers loads and delivers events.
//
// A load answers after the controls' `latency` in seconds of the runtime's real clock; whether it
// fills follows the controls per kind and the device's network at the moment it answers. Every event is
// queued and delivered on the main thread at the start of a later frame, never inside the call that
// caused it. Every request, show, hide and destroy writes its platform journal line.
//
// Advert objects (AdNetworkBanner.h, AdNetworkFullScreen.h) are shared objects, like the library's
// own references: whoever holds one keeps it, and the network keeps the one on screen and every
// one with an event still to deliver.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace qm {

enum class AdKind { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
// The kind's name in journal lines and in the `adnet fill` controls.
const char* AdKindName(AdKind kind);

// A handler list raised in the order the handlers were added (`ad->OnAdLoaded += ...`).
template <class... A>
class AdEvent {
 public:
  AdEvent& operator+=(std::function<void(A...)> handler) {
    handlers_.push_back(std::move(handler));
    return *this;
  }
  void Raise(A... args) const {
    auto handlers = handlers_;  // a handler may add or clear handlers
    for (auto& h : handlers) h(args...);
  }
  void Clear() { handlers_.clear(); }
  size_t count() const { return handlers_.size(); }

 private:
  std::vector<std::function<void(A...)>> handlers_;
};

struct AdError {
  int code = 0;
  std::string message;
  const std::string& GetMessage() const { return message; }
};

struct Reward {
  std::string Type = "Reward";
  double Amount = 1;
};

// What a paid event reports: the value of one impression.
struct AdValue {
  long long Value = 0;  // micros of the currency
  std::string CurrencyCode = "USD";
};

// A request for an advert, with optional extras (key/value texts sent to the network).
class AdRequest {
 public:
  class Builder {
   public:
    Builder& AddExtra(const std::string& key, const std::string& value) {
      extras_[key] = value;
      return *this;
    }
    AdRequest Build() const {
      AdRequest r;
      r.extras_ = extras_;
      return r;
    }

   private:
    std::map<std::string, std::string> extras_;
  };
  const std::map<std::string, std::string>& extras() const { return extras_; }

 private:
  std::map<std::string, std::string> extras_;
};

struct InitializationStatus {
  bool ready = true;
};

namespace MobileAds {
// Starts the library; `done` runs in a later frame.
void Initialize(std::function<void(const InitializationStatus&)> done);
}  // namespace MobileAds

class FullScreenAd;

// Controls of the simulated network (the scenario runner's `adnet` commands). They belong to the
// host's environment, so they hold across launches.
struct AdNetworkControl final : EnvironmentService {
  explicit AdNetworkControl(Environment&) {}
  static AdNetworkControl& Of(Environment& env) { return env.Service<AdNetworkControl>(); }

  std::map<std::string, bool> fill;  // per kind; absent means filled
  double latency = 0.5;              // seconds of simulated real time before a load answers
  bool Fills(const std::string& kind) const {
    auto it = fill.find(kind);
    return it == fill.end() || it->second;
  }
};

// The simulated network of one run of the application.
class AdNetwork final : public RuntimeModule {
 public:
  explicit AdNetwork(Runtime& rt) : rt_(rt) {}
  // The network of the running application.
  static AdNetwork& Get();

  void BeforeFrame() override;
  bool Busy() const override { return !pending_.empty(); }

  // The full-screen advert on screen plays to its end (`completed`: a rewarded kind earns its
  // reward first) or is closed early; its closing events arrive in the next frame. False when no
  // full-screen advert is on screen.
  bool EndShow(bool completed);
  const FullScreenAd* adOnShow() const { return onShow_.get(); }
  bool initialized() const { return initialized_; }

  // ---- used by the advert objects
  Runtime& runtime() { return rt_; }
  void WriteJournal(JournalEffect effect, std::initializer_list<RecordArg> args = {}) {
    rt_.env().journal.Write(effect, args);
  }
  // `deliver` runs at the start of the next frame.
  void Post(std::function<void()> deliver);
  // `answer` runs in the first frame after the latency, with the error when the load did not fill.
  void PostLoad(AdKind kind, std::function<void(const AdError* error)> answer);
  // Puts `ad` on screen; false when another full-screen advert is already there.
  bool BeginShow(std::shared_ptr<FullScreenAd> ad);
  void MarkInitialized() { initialized_ = true; }
  // The journal form of a request's "npa" extra: its value, or "-" without one.
  static std::string NpaText(const AdRequest& request);

 private:
  struct Pending {
    long long frame;  // frame in which it was queued; nothing arrives in that same frame
    double due;       // real time at which it arrives
    std::function<void()> deliver;
  };

  Runtime& rt_;
  std::vector<Pending> pending_;
  std::vector<Pending> delivering_;
  std::shared_ptr<FullScreenAd> onShow_;
  bool initialized_ = false;
};

}  // namespace qm
