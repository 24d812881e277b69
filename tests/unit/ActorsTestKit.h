// Helpers for the combat actors' and world components' tests: a runtime at a chosen frame rate,
// objects configured before they wake, and fields read and written by name as scenarios do.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "app/FieldAccess.h"
#include "engine/core/Runtime.h"

namespace qm::testkit {

inline std::string Read(Component* c, const std::string& field) {
  std::string out, error;
  EXPECT_TRUE(WithField(c, field, [&](const FieldHandle& h) { out = FormatValue(h); }, error)) << error;
  return out;
}

inline float ReadFloat(Component* c, const std::string& field) { return std::stof(Read(c, field)); }

inline void Write(Component* c, const std::string& field, const std::string& value) {
  std::string error;
  bool wrote = false;
  EXPECT_TRUE(WithField(c, field, [&](const FieldHandle& h) { wrote = WriteValue(h, value, nullptr, error); }, error));
  EXPECT_TRUE(wrote) << error;
}

// A runtime whose frames last 1/fps seconds (times the time scale).
class ActorScene : public ::testing::Test {
 protected:
  explicit ActorScene(int fps = 60) : rt(env, RuntimeOptions{1, fps}) {}

  // An inactive object: its components wake when it is switched on, with their fields set.
  GameObject* Dormant(const std::string& name, Transform* parent = nullptr) {
    GameObject* go = rt.CreateGameObject(name, parent);
    go->SetActive(false);
    return go;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.RunFrame();
  }
  float frameTime() const { return Time::deltaTime(); }

  Environment env;
  Runtime rt;
};

}  // namespace qm::testkit
