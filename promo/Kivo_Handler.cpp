/*
 * Asks the manager for the banner's image frame by frame until there is an answer, then waits for
 * the next completed fetch. textureSet marks the image as in place, and Update clears it when the
 * manager's time shows a newer fetch. The old picture stays visible until the new one replaces it.
 */
#include "promo/Kivo_Handler.h"

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/net/Address.h"
#include "promo/Kivo_Manager.h"

namespace qm {

namespace {
// Links a banner may open: web pages and the application store.
bool IsOpenableLink(const std::string& url) {
  std::string scheme = AddressScheme(url);
  return scheme == "http" || scheme == "https" || scheme == "market";
}
}  // namespace

void Kivo_Handler::Awake() {
  TextureKivo = GetComponent<RawImage>();
  // Alpha 0 hides the view until LoadTexture sets an image and the colour white.
  if (!textureSet && TextureKivo) TextureKivo->color = Color{1, 1, 1, 0};
}

void Kivo_Handler::Start() {
  if (!textureSet) LoadTexture();
}

void Kivo_Handler::Update() {
  if (!textureSet) LoadTexture();
  if (!Kivo_Manager::Instance) return;
  // LastUpdated takes the present time, so the test turns false once the clock has passed the
  // fetch's time.
  if (LastUpdated <= KindLastUpdated()) {
    LastUpdated = static_cast<float>(Time::time());
    textureSet = false;
  }
}

bool Kivo_Handler::KindReady() const {
  Kivo_Manager* m = Kivo_Manager::Instance;
  return m && (backscreen_ad ? m->Backscreen_KivoReady() : m->Main_KivoReady());
}

// Needs a manager; Update and LoadTexture check for one first.
float Kivo_Handler::KindLastUpdated() const {
  Kivo_Manager* m = Kivo_Manager::Instance;
  return backscreen_ad ? m->BackscreenLastUpdated() : m->MainLastUpdated();
}

void Kivo_Handler::LoadTexture() {
  if (!KindReady()) return;
  Kivo_Manager* m = Kivo_Manager::Instance;
  const float updated = KindLastUpdated();
  // Exact comparison works because the value is a copy of the manager's own.
  if (emptyAnswerAt_ == updated) return;
  if (!m->GetAdTexture(bannerID, backscreen_ad)) {
    emptyAnswerAt_ = updated;
    return;
  }
  std::shared_ptr<const Texture> texture = m->GetAdTexture(bannerID, backscreen_ad);
  // Set even without a RawImage, so the request is not repeated every frame.
  textureSet = true;
  if (!TextureKivo) return;
  TextureKivo->texture = std::move(texture);
  TextureKivo->color = Color::white();
}

void Kivo_Handler::FncBtnPress() {
  Debug::Log(gameObject()->name + ": I am clicked.");
  if (!KindReady()) return;
  std::string url = Kivo_Manager::Instance->GetAdURL(bannerID, backscreen_ad);
  if (url.empty()) return;
  if (!IsOpenableLink(url)) {
    Debug::LogWarning(gameObject()->name + ": refused to open " + url + " (a banner opens only http, https and store links)");
    return;
  }
  Application::OpenURL(url);
}

void Kivo_Handler::Reflect(Reflector& r) {
  QM_FIELDS(r, bannerID, backscreen_ad, textureSet, LastUpdated, TextureKivo);
  QM_METHODS(r, LoadTexture, FncBtnPress);
}

}  // namespace qm
