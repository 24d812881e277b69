/*
 * Gives the widgets their reflected fields, finds textures by name and runs a button's bound entry
 * point. Unlike a held control, Press() calls the target at once, within the caller's own call.
 */
#include "engine/ui/UI.h"

#include "engine/core/Runtime.h"

namespace qm {

bool FindTextureByName(const std::string& name, std::shared_ptr<const Texture>& out) {
  Runtime* rt = Runtime::Current();
  if (!rt) return false;
  // The first live source that knows the name wins, in object and then component order. Each
  // source asked overwrites `out`, so it can be null after a failed search.
  for (const auto& go : rt->objects()) {
    if (go->IsDestroyRequested()) continue;
    for (const auto& c : go->components())
      if (auto* source = dynamic_cast<TextureSource*>(c.get()); source && !c->IsDestroyRequested())
        if ((out = source->TextureNamed(name))) return true;
  }
  return false;
}

void Canvas::Reflect(Reflector& r) { QM_FIELDS(r, sortingOrder); }

void Text::Reflect(Reflector& r) { QM_FIELDS(r, text); }

void RawImage::Reflect(Reflector& r) {
  QM_READONLY(r, texture);
  QM_FIELDS(r, color);
}

void Button::Bind(Component* t, std::string m, std::vector<std::string> args) {
  target = t;
  method = std::move(m);
  arguments = std::move(args);
}

bool Button::Press(std::string* error) {
  Component* t = target.get();
  // The target is checked first, so a button that has neither a target nor `interactable` reports
  // the missing target.
  if (!t) {
    if (error) *error = "control " + gameObject()->name + " has no target";
    return false;
  }
  if (!interactable) {
    if (error) *error = "control " + gameObject()->name + " is not interactable";
    return false;
  }
  return Runtime::Current()->CallEntryPoint(t, method, arguments, error);
}

void Button::Reflect(Reflector& r) {
  QM_FIELDS(r, target, method, arguments, interactable);
  r.Method("Press", this, &Button::PressFromScene);
}

}  // namespace qm
