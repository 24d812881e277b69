#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace qm {

namespace {
constexpr int kMaxRing = 1 << 20;  // a bound on maxParticles, so a bad setting cannot exhaust memory
}

void ParticleSystem::MainModule::Reflect(Reflector& r) {
  QM_FIELDS(r, duration, looping, startColor, startLifetime, startSpeed, startSize, maxParticles, playOnAwake);
}

void ParticleSystem::EmissionModule::Reflect(Reflector& r) {
  QM_FIELDS(r, enabled, rateOverTime);
}

template <class F>
void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& f) {
  f(*this);
  if (!withChildren) return;
  // Depth-first over the hierarchy below, without a work list (nothing allocated).
  struct Walk {
    static void Below(Transform* t, F& f) {
      for (Transform* ch : t->children()) {
        GameObject* go = ch->gameObject();
        if (!go->activeInHierarchy() || go->IsDestroyRequested()) continue;
        for (auto& c : go->components())
          if (auto* ps = dynamic_cast<ParticleSystem*>(c.get()); ps && !ps->IsDestroyRequested()) f(*ps);
        Below(ch, f);
      }
    }
  };
  Walk::Below(transform(), f);
}

// ---------------------------------------------------------------- control

void ParticleSystem::Play(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.PlaySelf(); });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  ForSelfAndChildren(withChildren, [behavior](ParticleSystem& ps) { ps.StopSelf(behavior); });
}

void ParticleSystem::Clear(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.ClearSelf(); });
}

void ParticleSystem::Pause(bool withChildren) {
  ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.paused_ = ps.playing_; });
}

void ParticleSystem::PlaySelf() {
  if (paused_) {
    paused_ = false;
    return;
  }
  if (playing_) return;
  playing_ = true;
  emitting_ = true;
  cycleTime_ = 0;
  rateIntegral_ = 0;
  rateEmitted_ = 0;
}

void ParticleSystem::StopSelf(ParticleSystemStopBehavior behavior) {
  playing_ = false;
  paused_ = false;
  emitting_ = false;
  if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ClearSelf();
}

void ParticleSystem::ClearSelf() {
  head_ = 0;
  alive_ = 0;
}

void ParticleSystem::Emit(int count) {
  if (count > 0) Spawn(count);
}

// ---------------------------------------------------------------- lifecycle

void ParticleSystem::OnEnable() {
  // The ring is made now, so that the first play in the middle of the game allocates nothing.
  if (main_.maxParticles > 0) MakeRing();
  if (main_.playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() { StopSelf(ParticleSystemStopBehavior::StopEmittingAndClear); }

void ParticleSystem::Update() {
  if (paused_) return;
  const float dt = Time::deltaTime();
  clock_ += dt;
  ExpireParticles();
  if (!playing_) return;
  AdvanceCycle(dt);
  if (!emitting_ && alive_ == 0) playing_ = false;  // a one-shot system has finished
}

// Emission by rate over the part of this frame that lies inside the cycle; a looping system starts
// its next cycle at once. The rate is integrated over the play and rounded with a small relative
// allowance, so that rate x time particles have come out when that time has passed although frame
// times are not exact in binary.
void ParticleSystem::AdvanceCycle(float dt) {
  if (!emitting_) return;
  const double duration = std::max(main_.duration, 1e-4f);
  double inCycle = dt;
  if (!main_.looping) inCycle = std::clamp(duration - cycleTime_, 0.0, inCycle);
  if (emission_.enabled && emission_.rateOverTime > 0) {
    rateIntegral_ += emission_.rateOverTime * inCycle;
    const double due = std::floor(rateIntegral_ * (1 + 1e-6) + 1e-6);
    if (due > static_cast<double>(rateEmitted_)) {
      const double owed = std::min(due - static_cast<double>(rateEmitted_), static_cast<double>(kMaxRing));
      rateEmitted_ = static_cast<long long>(due);
      Spawn(static_cast<int>(owed));
    }
  }
  cycleTime_ += dt;
  if (cycleTime_ + 1e-6 < duration) return;
  if (main_.looping) cycleTime_ = std::fmod(cycleTime_, duration);
  else emitting_ = false;
}

// ---------------------------------------------------------------- particles

void ParticleSystem::MakeRing() {
  const size_t capacity = static_cast<size_t>(std::clamp(main_.maxParticles, 1, kMaxRing));
  if (deaths_.size() == capacity) return;
  // Keep the newest particles that fit.
  std::vector<double> ring(capacity);
  const size_t keep = std::min(alive_, capacity);
  for (size_t i = 0; i < keep; ++i) ring[i] = deaths_[(head_ + alive_ - keep + i) % deaths_.size()];
  deaths_.swap(ring);
  head_ = 0;
  alive_ = keep;
}

void ParticleSystem::Spawn(int count) {
  if (main_.maxParticles <= 0) return;
  MakeRing();
  const size_t room = deaths_.size() - alive_;
  const size_t n = std::min(static_cast<size_t>(count), room);
  const double death = clock_ + std::max(0.0f, main_.startLifetime);
  for (size_t i = 0; i < n; ++i) deaths_[(head_ + alive_ + i) % deaths_.size()] = death;
  alive_ += n;
  emitCount_ += static_cast<long long>(n);
}

// Particles die in the order they were born.
void ParticleSystem::ExpireParticles() {
  while (alive_ > 0 && deaths_[head_] <= clock_) {
    head_ = (head_ + 1) % deaths_.size();
    --alive_;
  }
}

// ---------------------------------------------------------------- inspection

void ParticleSystem::Reflect(Reflector& r) {
  QM_READONLY(r, isPlaying, isEmitting, isPaused, particleCount);
  int emitted = static_cast<int>(std::min<long long>(emitCount_, 0x7fffffff));
  r.ReadOnly("emitCount", emitted);
  r.Field("rateOverTime", emission_.rateOverTime);
  r.Field("startColor", main_.startColor);
  r.Field("main", main_);
  r.Field("emission", emission_);
  r.Method("Play", this, &ParticleSystem::PlayByName);
  r.Method("Stop", this, &ParticleSystem::StopByName);
  r.Method("Clear", this, &ParticleSystem::ClearByName);
  r.Method("Pause", this, &ParticleSystem::PauseByName);
  QM_METHODS(r, Emit);
}

}  // namespace qm
