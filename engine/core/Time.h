// Frame time, physics step length, the scaled game clock, the real clock and the time scale.
#pragma once

namespace qm {

class Reflector;

struct TimeState {
  double time = 0;            // scaled game clock at the start of this frame
  double unscaledTime = 0;    // real clock (simulated when headless)
  double fixedTime = 0;       // scaled clock of the current physics step
  float deltaTime = 0;        // scaled frame time (the physics step length inside FixedUpdate)
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  float maximumDeltaTime = 0.3333f;
  long long frameCount = 0;
  bool inFixedStep = false;
  double fixedAccumulator = 0;
};

namespace Time {
float deltaTime();
float unscaledDeltaTime();
float fixedDeltaTime();
void SetFixedDeltaTime(float s);
double time();
double unscaledTime();
double realtimeSinceStartup();
float timeScale();
void SetTimeScale(float s);
long long frameCount();
// The type's fields by name (timeScale, deltaTime, fixedDeltaTime, time, ...).
void Reflect(Reflector& r);
}  // namespace Time

}  // namespace qm
