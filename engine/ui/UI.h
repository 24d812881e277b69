// State-only user-interface widgets: canvases, text labels, raw images with a tint, buttons bound to
// entry points by name.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace qm {

// A decoded image. Shared between its users; pixels are RGBA8.
struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
};

// A component that holds textures it can hand out by name, so that a texture field is written by
// the name it reads as (FindTextureByName asks every live one).
class TextureSource {
 public:
  virtual ~TextureSource() = default;
  virtual std::shared_ptr<const Texture> TextureNamed(const std::string& name) = 0;
};

class Canvas final : public Component {
  QM_COMPONENT(Canvas)
 public:
  int sortingOrder = 0;
  void Reflect(Reflector& r) override;
};

class Text final : public Component {
  QM_COMPONENT(Text)
 public:
  std::string text;
  void Reflect(Reflector& r) override;
};

class RawImage final : public Component {
  QM_COMPONENT(RawImage)
 public:
  // Holding the shared texture keeps it alive while shown.
  std::shared_ptr<const Texture> texture;
  Color color = Color::white();
  void Reflect(Reflector& r) override;
};

// A control: pressing it calls `method` on `target` with the bound argument texts.
class Button final : public Component {
  QM_COMPONENT(Button)
 public:
  Ref<Component> target;
  std::string method;
  std::vector<std::string> arguments;
  bool interactable = true;

  void Bind(Component* t, std::string m, std::vector<std::string> args = {});
  // Runs the bound entry point; false (with a reason) when it could not.
  bool Press(std::string* error = nullptr);
  void PressFromScene() { Press(); }
  void Reflect(Reflector& r) override;
};

}  // namespace qm
