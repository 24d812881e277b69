/*
 * Turns touches on a held control into calls of its press and release bindings. Touch() and Lift()
 * only record the wanted state in queuedDown_ and push to the TouchQueue; BeforeFrame() later
 * hands each entry to Apply(), which updates held_ and calls the target.
 */
#include "engine/ui/HoldButton.h"

#include "engine/core/Log.h"

namespace qm {

void HoldButton::Bind(Component* t, std::string method, std::vector<std::string> pressArgs,
                      std::vector<std::string> releaseArgs) {
  target = t;
  // `method` is copied here and moved only in the next line, so both bindings get the name.
  press = {method, std::move(pressArgs)};
  release = {std::move(method), std::move(releaseArgs)};
}

bool HoldButton::Touch(std::string* error) {
  std::string why;
  if (!gameObject()->activeInHierarchy()) why = gameObject()->name + " is not active, so it cannot be held";
  else if (!interactable) why = "control " + gameObject()->name + " is not interactable";
  else if (!target) why = "control " + gameObject()->name + " has no target";
  if (!why.empty()) {
    if (error) *error = why;
    return false;
  }
  if (queuedDown_) return true;
  queuedDown_ = true;
  Runtime::Current()->GetModule<TouchQueue>().Push(this, true);
  return true;
}

bool HoldButton::Lift(std::string*) {
  // Lift() does not ask for `interactable`, so a control switched off while held can still be let
  // go.
  if (!queuedDown_) return true;  // not held (or let go when it was hidden)
  queuedDown_ = false;
  Runtime::Current()->GetModule<TouchQueue>().Push(this, false);
  return true;
}

void HoldButton::Apply(bool down) {
  if (down == held_) return;
  // Set before the call, so an entry point that hides this button gets its release through
  // OnDisable().
  held_ = down;
  const ControlBinding& b = down ? press : release;
  if (Component* t = target.get(); t && !b.method.empty())
    Runtime::Current()->CallEntryPoint(t, b.method, b.arguments);
}

void HoldButton::OnDisable() {
  queuedDown_ = false;
  Apply(false);
}

void HoldButton::Reflect(Reflector& r) {
  QM_FIELDS(r, target, interactable);
  QM_READONLY(r, isHeld);
}

void TouchQueue::BeforeFrame() {
  if (pending_.empty()) return;
  // Entry points may push new touches while the loop runs; after the swap these land in pending_
  // and wait for the next frame.
  running_.swap(pending_);
  for (Pending& p : running_)
    if (HoldButton* b = p.button.get()) {
      if (!p.down || b->gameObject()->activeInHierarchy()) b->Apply(p.down);
    }
  running_.clear();
}

}  // namespace qm
