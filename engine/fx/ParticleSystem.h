// Particle emitters: play and stop, emission by rate over game time and in bursts, the main and
// emission settings as handles the game keeps, and the live particles' count. Headless: particles
// are counted, not drawn.
//
// A system plays on awake (when its object becomes active) unless told otherwise; deactivating its
// object stops it and clears its particles. A looping system emits until stopped; a one-shot system
// stops emitting after `duration` seconds of play. `isPlaying` reads false after Stop, or once a
// one-shot system has finished emitting and its last particle has died.
#pragma once
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"

namespace qm {

enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

class ParticleSystem final : public Component {
  QM_COMPONENT(ParticleSystem)
 public:
  // The main settings. The game may keep a reference: it stays valid while the system lives.
  struct MainModule {
    float duration = 5.0f;       // seconds of one emission cycle
    bool looping = true;
    Color startColor = Color::white();
    float startLifetime = 5.0f;  // seconds a particle lives
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    int maxParticles = 1000;     // particles alive at once; emission beyond it is dropped
    bool playOnAwake = true;
    void Reflect(Reflector& r);
  };
  // The emission settings; a reference stays valid while the system lives.
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.0f;  // particles per second of game time
    void Reflect(Reflector& r);
  };

  MainModule& main() { return main_; }
  EmissionModule& emission() { return emission_; }

  void Play(bool withChildren = true);
  void Stop(bool withChildren = true,
            ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Clear(bool withChildren = true);
  void Pause(bool withChildren = true);
  // Emits `count` particles at once, whether or not the system is playing.
  void Emit(int count);

  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  // Playing with its emission switched on and its cycle not yet over.
  bool isEmitting() const { return playing_ && !paused_ && emitting_ && emission_.enabled; }
  bool isStopped() const { return !playing_ && !paused_ && alive_ == 0; }
  int particleCount() const { return static_cast<int>(alive_); }
  // Particles emitted since the system was created.
  long long emitCount() const { return emitCount_; }
  float time() const { return static_cast<float>(cycleTime_); }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Reflect(Reflector& r) override;

 private:
  template <class F>
  void ForSelfAndChildren(bool withChildren, F&& f);
  void PlaySelf();
  void StopSelf(ParticleSystemStopBehavior behavior);
  void ClearSelf();
  void AdvanceCycle(float dt);
  void Spawn(int count);
  void ExpireParticles();
  void MakeRing();
  // Entry points by name take no optional arguments.
  void PlayByName() { Play(); }
  void StopByName() { Stop(); }
  void ClearByName() { Clear(); }
  void PauseByName() { Pause(); }

  MainModule main_;
  EmissionModule emission_;
  bool playing_ = false;
  bool paused_ = false;
  bool emitting_ = false;   // the current cycle still emits
  double cycleTime_ = 0;     // seconds into the current cycle
  double rateIntegral_ = 0;  // particles the rate has asked for since Play
  long long rateEmitted_ = 0;
  double clock_ = 0;        // the system's own game clock (stands still while paused)
  long long emitCount_ = 0;
  // When each live particle dies, in the order they were born: a ring the size of maxParticles,
  // made at the first emission (systems that never emit hold nothing).
  std::vector<double> deaths_;
  size_t head_ = 0;
  size_t alive_ = 0;
};

}  // namespace qm
