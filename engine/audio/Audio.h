// Audio clips, audio sources and the master listener volume. Playing is state only (headless), and
// every effect is a journal line.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace qm {

// A named sound asset. Clips are created once and live for the whole program.
struct AudioClip {
  std::string name;
  float length = 1.0f;
  // The program-wide clip of that name, created on first use (later lookups allocate nothing).
  static const AudioClip* Get(std::string_view name, float length = 1.0f);
};

class AudioSource final : public Component {
  QM_COMPONENT(AudioSource)
 public:
  const AudioClip* clip = nullptr;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;

  bool isPlaying() const { return playing_; }
  void Play();
  void Stop();
  void Pause() { playing_ = false; }
  void PlayOneShot(const AudioClip* c, float volumeScale = 1.0f);

  void Awake() override;
  void Reflect(Reflector& r) override;

 private:
  bool playing_ = false;
};

namespace AudioListener {
float volume();
void SetVolume(float v);
}  // namespace AudioListener

}  // namespace qm
