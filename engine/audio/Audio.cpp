#include "engine/audio/Audio.h"

#include <map>
#include <memory>

#include "engine/core/Runtime.h"

namespace qm {

namespace {
float g_masterVolume = 1.0f;
std::map<std::string, std::unique_ptr<AudioClip>>& Clips() {
  static std::map<std::string, std::unique_ptr<AudioClip>> clips;
  return clips;
}
void WriteJournal(const std::string& line) { Runtime::Current()->env().journal.Write(line); }
}  // namespace

const AudioClip* AudioClip::Get(const std::string& name, float length) {
  auto& slot = Clips()[name];
  if (!slot) slot = std::make_unique<AudioClip>(AudioClip{name, length});
  return slot.get();
}

const AudioClip* FindClipByName(const std::string& name) {
  auto it = Clips().find(name);
  return it == Clips().end() ? nullptr : it->second.get();
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() {
  if (!clip) return;
  playing_ = true;
  WriteJournal("audio-play " + gameObject()->name + " " + clip->name);
}

void AudioSource::Stop() {
  playing_ = false;
  WriteJournal("audio-stop " + gameObject()->name);
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
  if (!c) return;
  WriteJournal("audio-oneshot " + gameObject()->name + " " + c->name + " " + JournalNumber(volumeScale));
}

void AudioSource::Reflect(Reflector& r) {
  QM_FIELDS(r, clip, volume, pitch, loop, mute);
  QM_READONLY(r, isPlaying);
  QM_METHODS(r, Play, Stop);
}

namespace AudioListener {
float volume() { return g_masterVolume; }
void SetVolume(float v) {
  g_masterVolume = v;
  WriteJournal("volume " + JournalNumber(v));
}
}  // namespace AudioListener

}  // namespace qm
