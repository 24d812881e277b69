// Animators: the parameters that drive an object's animation state machine (floats, integers,
// bools, triggers), and the inverse-kinematics goals for hands and feet.
//
// Each frame after LateUpdate the runtime's IK pass calls OnAnimatorIK(layer) on the components of
// every object with an active Animator whose IK pass is on. Goals may be set only during that
// call; their weights start each pass at 0, so a goal nobody sets that frame has no pull, while its
// position and rotation keep their last values. Headless: the goals are recorded for the game and
// for inspection (IKPosition.<Goal>, IKRotation.<Goal>, IKWeight.<Goal>, IKRotationWeight.<Goal>).
//
// A parameter is declared by the object's template (AddParameter) or by its first Set; setting it
// with another type logs a warning and changes nothing. A trigger reads as how many times it was
// set since the animator was created.
//
// Animation events: the template may say that the clip a trigger starts reaches a moment (a shot
// fired, a foot down) `time` seconds of game time after the trigger, divided by `speed`; at that
// moment the entry point `function` of the object's components is called, in the frame's
// animation update (after Update, before delayed calls and timed sequences). Events still to come
// are dropped when the animator is disabled or its object deactivated.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace qm {

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

class Animator final : public Component {
  QM_COMPONENT(Animator)
 public:
  float speed = 1.0f;
  bool applyRootMotion = false;
  bool ikPass = true;  // the IK pass calls this object's components

  // ---- parameters
  void AddParameter(const std::string& name, AnimatorControllerParameterType type);
  bool HasParameter(std::string_view name) const { return Find(name) != nullptr; }
  int parameterCount() const { return static_cast<int>(parameters_.size()); }

  void SetFloat(std::string_view name, float value);
  void SetInteger(std::string_view name, int value);
  void SetBool(std::string_view name, bool value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;  // a trigger: whether it is set and not yet reset
  int GetTriggerCount(std::string_view name) const;

  // ---- animation events
  static constexpr int kMaxPendingEvents = 16;
  void AddTriggerEvent(const std::string& trigger, float time, const std::string& function);
  int pendingEventCount() const { return pendingCount_; }
  // Used by the runtime's animation update: calls the events that are due at `now`.
  void FireDueEvents(double now);

  // ---- inverse kinematics (during OnAnimatorIK)
  void SetIKPosition(AvatarIKGoal goal, Vector3 position);
  void SetIKRotation(AvatarIKGoal goal, Quaternion rotation);
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  Vector3 GetIKPosition(AvatarIKGoal goal) const { return ikPosition_.v[Slot(goal)]; }
  Quaternion GetIKRotation(AvatarIKGoal goal) const { return ikRotation_.v[Slot(goal)]; }
  float GetIKPositionWeight(AvatarIKGoal goal) const { return ikWeight_.v[Slot(goal)]; }
  float GetIKRotationWeight(AvatarIKGoal goal) const { return ikRotationWeight_.v[Slot(goal)]; }
  bool inIKPass() const { return inIKPass_; }

  // Used by the runtime's IK pass.
  void BeginIKPass();
  void EndIKPass() { inIKPass_ = false; }

  void OnEnable() override;
  void OnDisable() override;
  void Reflect(Reflector& r) override;
  void ReflectDynamic(Reflector& r) override;

 private:
  struct Parameter {
    std::string name;
    AnimatorControllerParameterType type;
    float floatValue = 0;
    int intValue = 0;
    bool boolValue = false;  // bools, and a trigger that is set
    int triggerCount = 0;
  };
  // One value per goal, inspectable by the goal's name.
  template <class T>
  struct PerGoal {
    std::array<T, 4> v{};
    void Reflect(Reflector& r) {
      r.Field("LeftFoot", v[0]);
      r.Field("RightFoot", v[1]);
      r.Field("LeftHand", v[2]);
      r.Field("RightHand", v[3]);
    }
  };

  struct ClipEvent {
    std::string trigger;
    float time;
    std::string function;
  };
  struct PendingEvent {
    int event;
    double due;
  };

  static size_t Slot(AvatarIKGoal goal) { return static_cast<size_t>(goal) & 3u; }
  void QueueEvents(std::string_view trigger);
  void SendEvent(const std::string& function);
  const Parameter* Find(std::string_view name) const;
  Parameter* Use(std::string_view name, AnimatorControllerParameterType type);
  bool CheckIKPass(const char* what);

  std::vector<Parameter> parameters_;
  std::vector<ClipEvent> events_;
  std::array<PendingEvent, kMaxPendingEvents> pending_{};
  int pendingCount_ = 0;
  bool warnedEventsFull_ = false;
  PerGoal<Vector3> ikPosition_;
  PerGoal<Quaternion> ikRotation_;
  PerGoal<float> ikWeight_;
  PerGoal<float> ikRotationWeight_;
  bool inIKPass_ = false;
  bool warnedOutsidePass_ = false;
};

}  // namespace qm
