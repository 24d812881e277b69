// An on-screen control that is held down and let go (a pedal, a steering arrow, a climb button):
// touching it runs its press binding, lifting the finger its release binding. Touches reach the
// game with the next frame's input snapshot, before that frame's physics steps, as keys do. A
// control hidden while held lets go at once, so nothing stays pressed behind a closed panel.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace qm {

struct ControlBinding {
  std::string method;
  std::vector<std::string> arguments;
};

class HoldButton final : public Component {
  QM_COMPONENT(HoldButton)
 public:
  Ref<Component> target;
  ControlBinding press;
  ControlBinding release;
  bool interactable = true;

  // One entry point for both: called with `pressArgs` on touch and `releaseArgs` on lift.
  void Bind(Component* t, std::string method, std::vector<std::string> pressArgs = {"true"},
            std::vector<std::string> releaseArgs = {"false"});
  bool isHeld() const { return held_; }

  // Host side: the finger goes down / comes up. Queued for the next frame's input snapshot; false
  // (with a reason) when the control cannot be touched now.
  bool Touch(std::string* error = nullptr);
  bool Lift(std::string* error = nullptr);

  void OnDisable() override;
  void Reflect(Reflector& r) override;

 private:
  friend class TouchQueue;
  void Apply(bool down);
  bool held_ = false;
  bool queuedDown_ = false;  // the state the queued touches leave it in
};

// Delivers queued touches after the input snapshot of each frame.
class TouchQueue final : public RuntimeModule {
 public:
  explicit TouchQueue(Runtime&) {}
  void Push(HoldButton* b, bool down) { pending_.push_back({b, down}); }
  void BeforeFrame() override;

 private:
  struct Pending {
    Ref<HoldButton> button;
    bool down;
  };
  std::vector<Pending> pending_;
  std::vector<Pending> running_;
};

}  // namespace qm
