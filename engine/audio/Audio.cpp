/*
 * Keeps sound as plain state: a program-wide table of clips, one master volume and a playing flag
 * on each source. Effects are written to the journal of the current Runtime, which must exist by
 * then; looking up clips needs no Runtime.
 */
#include "engine/audio/Audio.h"

#include <map>
#include <memory>

#include "engine/core/Runtime.h"

namespace qm {

namespace {
float g_masterVolume = 1.0f;
using ClipMap = std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>;
ClipMap& Clips() {
  static ClipMap clips;
  return clips;
}
Journal& TheJournal() { return Runtime::Current()->env().journal; }
}  // namespace

// The length counts only when the clip is created: Get("hit", 2) and then Get("hit", 5) both
// return the clip of length 2.
const AudioClip* AudioClip::Get(std::string_view name, float length) {
  ClipMap& clips = Clips();
  auto it = clips.find(name);
  if (it == clips.end())
    it = clips.emplace(std::string(name), std::make_unique<AudioClip>(AudioClip{std::string(name), length})).first;
  return it->second.get();
}

const AudioClip* FindClipByName(const std::string& name) {
  auto it = Clips().find(name);
  return it == Clips().end() ? nullptr : it->second.get();
}

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

// Without a clip nothing is journaled and playing_ keeps its value.
void AudioSource::Play() {
  if (!clip) return;
  playing_ = true;
  TheJournal().Write(JournalEffect::AudioPlay, {gameObject()->name, clip->name});
}

// Writes its line even when nothing was playing, unlike Pause, which only clears the flag.
void AudioSource::Stop() {
  playing_ = false;
  TheJournal().Write(JournalEffect::AudioStop, {gameObject()->name});
}

void AudioSource::PlayOneShot(const AudioClip* c, float volumeScale) {
  if (!c) return;
  TheJournal().Write(JournalEffect::AudioOneShot, {gameObject()->name, c->name, volumeScale});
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
  TheJournal().Write(JournalEffect::Volume, {v});
}
}  // namespace AudioListener

}  // namespace qm
