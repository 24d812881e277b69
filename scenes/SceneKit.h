// Small helpers for building scene content in code: panels, labels, controls, simple models.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/ui/UI.h"

namespace qm {

// An object under `parent` (or at the root), active unless `active` is false.
GameObject* MakeObject(Runtime& rt, const std::string& name, GameObject* parent, bool active = true);
GameObject* MakeObject(Runtime& rt, const std::string& name, GameObject* parent, Vector3 localPosition,
                       bool active = true);

// A text label named `name` holding `text`.
Text* MakeText(Runtime& rt, const std::string& name, GameObject* parent, const std::string& text = "");

// A control named `Btn_<method>` (or `Btn_<method>_<arg>` when bound with one argument) that calls
// `method` on `target` when pressed.
GameObject* MakeButton(Runtime& rt, GameObject* parent, Component* target, const std::string& method,
                       std::vector<std::string> args = {});
// The same with an explicit object name.
GameObject* MakeNamedButton(Runtime& rt, const std::string& name, GameObject* parent, Component* target,
                            const std::string& method, std::vector<std::string> args = {});

}  // namespace qm
