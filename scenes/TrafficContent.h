// The traffic car templates and effect templates of the game scene, for scene code and tests.
#pragma once
#include <string>

#include "engine/core/Scene.h"

namespace qm {

inline constexpr int kTrafficModelCount = 4;

// Traffic car model `carNo` (0..3).
const ObjectTemplate& TrafficCarTemplate(int carNo);
// "SmokeParticles", "FireParticles" or "Explosion".
const ObjectTemplate& TrafficEffectTemplate(const std::string& name);

}  // namespace qm
