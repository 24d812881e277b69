/*
 * Turns held keys and the joystick's position into a list of flight codes and hands it to the
 * subscribers. Each physics step rebuilds the list first and then makes the calls, so all
 * subscribers of a step see the same codes. The subscriber list may change during the calls, which
 * is why removal works differently while they run.
 */
#include "helicopter/ControlPanel.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace qm {

namespace {
constexpr EnumName kPressedKeyCodeNames[] = {
    {"SpeedUpPressed", 0}, {"SpeedDownPressed", 1}, {"ForwardPressed", 2},  {"BackPressed", 3},
    {"LeftPressed", 4},    {"RightPressed", 5},     {"TurnLeftPressed", 6}, {"TurnRightPressed", 7},
};
}  // namespace

std::span<const EnumName> EnumNames(PressedKeyCode) { return kPressedKeyCodeNames; }

// Changes only the single key fields. Awake copies them into keyCodes, the list that is polled, so
// a call after Awake does not change the keys in use.
void ControlPanel::SetKeys(KeyCode speedUp, KeyCode speedDown, KeyCode forward, KeyCode back, KeyCode left,
                           KeyCode right, KeyCode turnLeft, KeyCode turnRight) {
  SpeedUp = speedUp, SpeedDown = speedDown, Forward = forward, Back = back;
  Left = left, Right = right, TurnLeft = turnLeft, TurnRight = turnRight;
}

void ControlPanel::Awake() {
  // Element i is the key of the code with value i.
  keyCodes = {SpeedUp, SpeedDown, Forward, Back, Left, Right, TurnLeft, TurnRight};
  // Room for one code per key plus the two the stick can add, one per axis, so the list does not
  // grow during a step.
  codes_.reserve(kPressedKeyCodeCount + 2);
}

void ControlPanel::FixedUpdate() {
  CollectCodes();
  RaiseKeyPressed();
}

void ControlPanel::CollectCodes() {
  codes_.clear();
  // The index becomes the code, so the order set in Awake must follow the values of
  // PressedKeyCode.
  for (size_t i = 0; i < keyCodes.size(); ++i)
    if (Input::GetKey(keyCodes[i])) codes_.push_back(static_cast<PressedKeyCode>(i));
  // Without a joystick the stick counts as centred and adds no codes.
  const Vector2 stick = STC ? STC->Direction() : Vector2{};
  // The dead zone is wider sideways (0.3) than forward (0.1): a stick at (0.25, 0.2) gives only
  // ForwardPressed. A key and the stick together can put the same code in twice.
  if (stick.x > 0.3f) codes_.push_back(PressedKeyCode::RightPressed);
  else if (stick.x < -0.3f) codes_.push_back(PressedKeyCode::LeftPressed);
  if (stick.y > 0.1f) codes_.push_back(PressedKeyCode::ForwardPressed);
  else if (stick.y < -0.1f) codes_.push_back(PressedKeyCode::BackPressed);
}

// Each subscriber gets the step's codes, an empty list too. Those added during the calls wait for
// the next step; those removed during them are not called.
void ControlPanel::RaiseKeyPressed() {
  const size_t n = KeyPressed.size();
  raising_ = true;
  for (size_t i = 0; i < n && i < KeyPressed.size(); ++i) {
    // Subscriber and handler are copied out before the call, because a handler that subscribes can
    // make the vector move its elements.
    Component* subscriber = KeyPressed[i].subscriber.get();
    const KeyPressedHandler handler = KeyPressed[i].handler;
    if (!subscriber || subscriber->IsDestroyRequested() || !handler) continue;
    try {
      handler(subscriber, codes_);
    } catch (...) {  // one failing subscriber does not keep the others from their inputs
      Runtime::Current()->LogException("KeyPressed", subscriber, std::current_exception());
    }
  }
  raising_ = false;
  // Also drops subscribers that were destroyed without unsubscribing.
  std::erase_if(KeyPressed, [](const KeyPressedSubscription& s) { return !s.subscriber; });
}

void ControlPanel::SubscribeKeyPressed(Component* subscriber, KeyPressedHandler handler) {
  KeyPressed.push_back({subscriber, handler});
}

void ControlPanel::UnsubscribeKeyPressed(const Component* subscriber) {
  // Erasing here would shift later entries under the running loop, and one of them would miss its
  // call.
  if (raising_) {  // emptied now, dropped once the calls are over
    for (auto& s : KeyPressed)
      if (s.subscriber.get() == subscriber) s.subscriber = nullptr;
    return;
  }
  std::erase_if(KeyPressed, [subscriber](const KeyPressedSubscription& s) { return s.subscriber.get() == subscriber; });
}

void ControlPanel::Reflect(Reflector& r) {
  QM_FIELDS(r, STC);
  QM_READONLY(r, keyCodes);
  QM_FIELDS(r, speedUpkey, speedDownkey, LeftKey, RightKey, LeftTurnKey, RightTurnKey);
  QM_READONLY(r, KeyPressed);
  QM_FIELDS(r, SpeedUp, SpeedDown, Forward, Back, Left, Right, TurnLeft, TurnRight);
  r.ReadOnly("codes", codes_);
  QM_METHODS(r, SpeedUpClick, SpeedDownClick, LeftClick, RightClick, LeftTurnClick, RightTurnClick);
}

}  // namespace qm
