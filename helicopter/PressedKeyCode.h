// The eight flight inputs the helicopter's control panel sends to the helicopter every physics step.
#pragma once
#include <cstdint>
#include <span>

#include "engine/core/EnumNames.h"

namespace qm {

enum class PressedKeyCode : int32_t {
  SpeedUpPressed = 0,
  SpeedDownPressed = 1,
  ForwardPressed = 2,
  BackPressed = 3,
  LeftPressed = 4,
  RightPressed = 5,
  TurnLeftPressed = 6,
  TurnRightPressed = 7,
};

inline constexpr int kPressedKeyCodeCount = 8;

std::span<const EnumName> EnumNames(PressedKeyCode);

}  // namespace qm
