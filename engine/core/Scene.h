// Scenes by index and name, built in code. A load asked for during a frame happens at its end.
#pragma once
#include <functional>
#include <string>

namespace qm {

class Runtime;
class GameObject;

struct SceneDefinition {
  int index = 0;
  std::string name;
  std::function<void(Runtime&)> build;  // creates the scene's objects
};

// An object template: builds a fresh copy of its object tree under `root`. Templates live outside
// the scene; nothing finds them by path.
struct ObjectTemplate {
  std::string name;
  std::function<void(GameObject& root)> build;
  explicit operator bool() const { return static_cast<bool>(build); }
};

namespace SceneManager {
void LoadScene(int index);
void LoadScene(const std::string& name);
int activeSceneIndex();
}  // namespace SceneManager

void DontDestroyOnLoad(GameObject* go);

}  // namespace qm
