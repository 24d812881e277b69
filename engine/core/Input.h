// Keys held and pressed this frame, the two axes, as the frame's input snapshot sees them.
#pragma once
#include <array>
#include <string>

#include "engine/core/EnumNames.h"

namespace qm {

enum class KeyCode {
  None, Escape, Space, Return, Tab, Backspace, LeftShift, RightShift, LeftControl, RightControl,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Mouse0, Mouse1, Count
};

KeyCode KeyCodeFromName(const std::string& name);
const char* KeyCodeName(KeyCode k);
std::span<const EnumName> EnumNames(KeyCode);

class InputState {
 public:
  // Host side: what the device reports; the snapshot is taken at the start of each frame.
  void SetKey(KeyCode k, bool down) {
    if (Valid(k)) raw_[static_cast<int>(k)] = down;
  }
  void SetAxis(const std::string& axis, float v);
  void Snapshot();

  // A key code outside the known keys (a setting written by number) is never held.
  bool GetKey(KeyCode k) const { return Valid(k) && held_[static_cast<int>(k)]; }
  bool GetKeyDown(KeyCode k) const { return Valid(k) && down_[static_cast<int>(k)]; }
  bool GetKeyUp(KeyCode k) const { return Valid(k) && up_[static_cast<int>(k)]; }
  float GetAxis(const std::string& axis) const;

 private:
  static constexpr int N = static_cast<int>(KeyCode::Count);
  static bool Valid(KeyCode k) { return static_cast<int>(k) >= 0 && static_cast<int>(k) < N; }
  std::array<bool, N> raw_{}, held_{}, down_{}, up_{};
  float horizontal_ = 0, vertical_ = 0;
};

namespace Input {
bool GetKey(KeyCode k);
bool GetKeyDown(KeyCode k);
bool GetKeyUp(KeyCode k);
float GetAxis(const std::string& axis);
}  // namespace Input

}  // namespace qm
