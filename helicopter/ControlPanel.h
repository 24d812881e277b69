// The helicopter's control panel: the on-screen buttons' held flags, the on-screen joystick and
// the keyboard keys. Every physics step while it is shown it sends the flight inputs held in that
// step to its subscribers, keyboard codes first, then the joystick's.
#pragma once
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/packages/Joystick.h"
#include "helicopter/PressedKeyCode.h"

namespace qm {

class ControlPanel final : public Component {
  QM_COMPONENT(ControlPanel)
 public:
  // Called with the subscriber and the step's codes (a plain function, so a handler may change the
  // subscriptions while the panel is calling them).
  using KeyPressedHandler = void (*)(Component* subscriber, std::span<const PressedKeyCode> codes);
  // One subscriber of KeyPressed. A subscriber that is gone is skipped (and dropped).
  struct KeyPressedSubscription {
    Ref<Component> subscriber;
    KeyPressedHandler handler = nullptr;
    void Reflect(Reflector& r) { QM_READONLY(r, subscriber); }
  };

  Ref<Joystick> STC;
  bool speedUpkey = false;
  bool speedDownkey = false;
  bool LeftKey = false;
  bool RightKey = false;
  bool LeftTurnKey = false;
  bool RightTurnKey = false;
  std::vector<KeyPressedSubscription> KeyPressed;

  // Appends a handler; earlier subscribers stay and are called first.
  void SubscribeKeyPressed(Component* subscriber, KeyPressedHandler handler);
  // Removes every handler of `subscriber`.
  void UnsubscribeKeyPressed(const Component* subscriber);

  // The on-screen buttons: bound with true on press and false on release.
  void SpeedUpClick(bool pressed) { speedUpkey = pressed; }
  void SpeedDownClick(bool pressed) { speedDownkey = pressed; }
  void LeftClick(bool pressed) { LeftKey = pressed; }
  void RightClick(bool pressed) { RightKey = pressed; }
  void LeftTurnClick(bool pressed) { LeftTurnKey = pressed; }
  void RightTurnClick(bool pressed) { RightTurnKey = pressed; }

  // The codes sent in the last physics step.
  std::span<const PressedKeyCode> codes() const { return codes_; }

  // Other keys for the eight inputs; the scene sets them before the panel is first shown.
  void SetKeys(KeyCode speedUp, KeyCode speedDown, KeyCode forward, KeyCode back, KeyCode left, KeyCode right,
               KeyCode turnLeft, KeyCode turnRight);

  void Awake() override;
  void FixedUpdate() override;
  void Reflect(Reflector& r) override;

 private:
  void CollectCodes();
  void RaiseKeyPressed();

  std::vector<KeyCode> keyCodes;
  KeyCode SpeedUp = KeyCode::Space;
  KeyCode SpeedDown = KeyCode::C;
  KeyCode Forward = KeyCode::W;
  KeyCode Back = KeyCode::S;
  KeyCode Left = KeyCode::A;
  KeyCode Right = KeyCode::D;
  KeyCode TurnLeft = KeyCode::Q;
  KeyCode TurnRight = KeyCode::E;
  // The step's codes; its storage is kept from step to step.
  std::vector<PressedKeyCode> codes_;
  bool raising_ = false;
};

}  // namespace qm
