// An event that scene content binds to entry points (a health component's death, a checkpoint
// reached) and code subscribes to. Bindings made in the scene name a component and one of its
// entry points; code adds plain callbacks. Raising calls every handler in the order it was added.
//
// Reflect the handler list (`Listeners`) as the event's field: it reads as its number of handlers.
#pragma once
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"

namespace qm {

struct SceneEventListener {
  Ref<Component> target;               // a scene binding: target and entry point
  std::string method;
  std::vector<std::string> arguments;  // bound argument texts; none passes the event's own
  int callback = -1;                   // a code subscription: index of its callback
  void Reflect(Reflector& r) { QM_FIELDS(r, target, method); }
};

// Calls one scene binding by name; false (and a log line) when it could not run.
bool CallSceneBinding(const SceneEventListener& l, const std::vector<std::string>& eventArgs);

template <class... A>
class SceneEvent {
 public:
  std::vector<SceneEventListener> Listeners;

  // A scene binding: `method` of `target`, with fixed argument texts or (none) the event's own.
  void AddPersistentListener(Component* target, std::string method, std::vector<std::string> args = {}) {
    Listeners.push_back({target, std::move(method), std::move(args), -1});
  }
  void AddListener(std::function<void(A...)> fn) {
    Listeners.push_back({nullptr, "", {}, static_cast<int>(callbacks_.size())});
    callbacks_.push_back(std::move(fn));
  }
  void RemoveAllListeners() {
    Listeners.clear();
    callbacks_.clear();
  }
  size_t count() const { return Listeners.size(); }

  void Invoke(A... args) {
    // The arguments as texts, made for the first scene binding only: an event that only code
    // listens to (or nobody) is raised without allocating.
    std::vector<std::string> texts;
    bool haveTexts = false;
    const size_t n = Listeners.size();  // a handler may add more; they wait for the next raise
    for (size_t i = 0; i < n && i < Listeners.size(); ++i) {
      const int cb = Listeners[i].callback;
      if (cb >= 0) {
        std::function<void(A...)> fn = callbacks_[static_cast<size_t>(cb)];  // it may clear the event
        fn(args...);
      } else {
        if (!haveTexts) texts = Texts(args...), haveTexts = true;
        CallSceneBinding(Listeners[i], texts);
      }
    }
  }

 private:
  static std::vector<std::string> Texts(A... args) {
    std::vector<std::string> out;
    (out.push_back(Text(args)), ...);
    return out;
  }
  template <class T>
  static std::string Text(const T& v) {
    if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
    else if constexpr (std::is_arithmetic_v<T>) return std::to_string(v);
    else return std::string(v);
  }
  std::vector<std::function<void(A...)>> callbacks_;
};

}  // namespace qm
