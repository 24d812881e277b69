// The consent panel's choice, its settings area, the stored answer and the privacy pages.
#include "ads/AdsPersonlize.h"

#include "engine/core/Platform.h"
#include "engine/store/Store.h"

namespace qm {

namespace {
void Switch(const Ref<GameObject>& obj, bool on) {
  if (GameObject* go = obj.get()) go->SetActive(on);
}
}  // namespace

void AdsPersonlize::Start() {
  gameObject()->SetActive(PlayerPrefs::GetInt("PolicyCheck", 0) == 0);
  Switch(AdPanel, true);
}

void AdsPersonlize::PersonalisedadsSet() {
  Switch(Unpersonlisedbar, false);
  Switch(Personlisedbar, true);
  Switch(AcceptText, true);
  Switch(DeclineText, false);
  npaTempValue = 0;
}

void AdsPersonlize::UnPersonalisedadsSet() {
  Switch(Unpersonlisedbar, true);
  Switch(Personlisedbar, false);
  Switch(AcceptText, false);
  Switch(DeclineText, true);
  npaTempValue = 1;
}

void AdsPersonlize::Manage() {
  if (GameObject* bar = settingBar.get()) bar->SetActive(!bar->activeSelf());
}

void AdsPersonlize::Continue() {
  PlayerPrefs::SetInt("npa", npaTempValue);
  gameObject()->SetActive(false);
  PlayerPrefs::SetInt("PolicyCheck", 1);
}

std::string AdsPersonlize::PrivacyPageUrl(bool maker) {
  std::string base = Runtime::Current()->env().settings.Get("privacy_url");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + (maker ? "privacy.html" : "zelt-privacy.html");
}

void AdsPersonlize::OnClickPrivacyPolicy() { Application::OpenURL(PrivacyPageUrl(IsThisZarnok)); }

void AdsPersonlize::Reflect(Reflector& r) {
  r.Field("IsThisZarnok", IsThisZarnok);
  r.Field("AdPanel", AdPanel);
  r.Field("Personlisedbar", Personlisedbar);
  r.Field("Unpersonlisedbar", Unpersonlisedbar);
  r.Field("AcceptText", AcceptText);
  r.Field("DeclineText", DeclineText);
  r.Field("settingBar", settingBar);
  r.Field("npaTempValue", npaTempValue);
  r.Method("PersonalisedadsSet", this, &AdsPersonlize::PersonalisedadsSet);
  r.Method("UnPersonalisedadsSet", this, &AdsPersonlize::UnPersonalisedadsSet);
  r.Method("Manage", this, &AdsPersonlize::Manage);
  r.Method("Continue", this, &AdsPersonlize::Continue);
  r.Method("OnClickPrivacyPolicy", this, &AdsPersonlize::OnClickPrivacyPolicy);
}

}  // namespace qm
