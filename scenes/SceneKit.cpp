/*
 * Turns one call into a ready scene object. The helpers all go through the first MakeObject, which
 * has the runtime create it, and then place it, give it text or bind a button to a method.
 */
#include "scenes/SceneKit.h"

namespace qm {

GameObject* MakeObject(Runtime& rt, const std::string& name, GameObject* parent, bool active) {
  GameObject* go = rt.CreateGameObject(name, parent ? parent->transform() : nullptr);
  // Relies on new objects starting active, so only the inactive case needs a call.
  if (!active) go->SetActive(false);
  return go;
}

GameObject* MakeObject(Runtime& rt, const std::string& name, GameObject* parent, Vector3 localPosition,
                       bool active) {
  GameObject* go = MakeObject(rt, name, parent, active);
  go->transform()->SetLocalPosition(localPosition);
  return go;
}

Text* MakeText(Runtime& rt, const std::string& name, GameObject* parent, const std::string& text) {
  Text* t = MakeObject(rt, name, parent)->AddComponent<Text>();
  t->text = text;
  return t;
}

GameObject* MakeNamedButton(Runtime& rt, const std::string& name, GameObject* parent, Component* target,
                            const std::string& method, std::vector<std::string> args) {
  GameObject* go = MakeObject(rt, name, parent);
  go->AddComponent<Button>()->Bind(target, method, std::move(args));
  return go;
}

GameObject* MakeButton(Runtime& rt, GameObject* parent, Component* target, const std::string& method,
                       std::vector<std::string> args) {
  // "Stars" with the argument "3" becomes Btn_Stars_3; with several arguments it stays Btn_Stars.
  // The name is finished before args is moved away.
  std::string name = "Btn_" + method;
  if (args.size() == 1) name += "_" + args[0];
  return MakeNamedButton(rt, name, parent, target, method, std::move(args));
}

}  // namespace qm
