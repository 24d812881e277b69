// A helicopter made from the game's template in a physics scene of its own (one physics step per
// frame), with a control panel and joystick, and access to private fields by their names.
#pragma once
#include <string>

#include "app/FieldAccess.h"
#include "helicopter/ControlPanel.h"
#include "helicopter/HeliRotorController.h"
#include "helicopter/HeliWeapons.h"
#include "helicopter/HelicopterController.h"
#include "scenes/Scenes.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm::testkit {

class HeliScene : public PhysicsScene {
 protected:
  HeliScene() {
    GameObject* controls = Object("HeliControls");
    panel = controls->AddComponent<ControlPanel>();
    panel->STC = Object("STC", {}, {}, controls->transform())->AddComponent<Joystick>();
  }

  // A helicopter at `at`; `still` takes gravity and drag away so forces read straight off velocities.
  HelicopterController* Heli(Vector3 at, bool still = false) {
    GameObject* root = rt.Instantiate(HelicopterTemplate(), at, Quaternion::identity());
    auto* heli = root->GetComponent<HelicopterController>();
    heli->ControlPanel = panel;
    body = root->GetComponent<Rigidbody>();
    if (still) {
      body->SetUseGravity(false);
      body->SetDrag(0);
      body->SetAngularDrag(0);
    }
    return heli;
  }

  // A field of the data model by name (a member, so the reference outlives the look-up).
  template <class T>
  static T& F(Component* c, const std::string& name) {
    T* p = nullptr;
    std::string error;
    WithField(c, name, [&](const FieldHandle& h) { p = static_cast<T*>(h.ptr); }, error);
    if (!p) throw std::runtime_error(error);
    return *p;
  }

  ControlPanel* panel = nullptr;
  Rigidbody* body = nullptr;
};

}  // namespace qm::testkit
