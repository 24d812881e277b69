// The consent panel's choice, its settings area, the stored answer and the privacy pages.
#include "ads/AdsPersonlize.h"

#include "engine/core/Platform.h"
#include "engine/store/Store.h"

namespace qm {

namespace {
// A reference that is unset or whose object is gone is skipped, so a panel may leave out some of
// its parts.
void Switch(const Ref<GameObject>& obj, bool on) {
  if (GameObject* go = obj.get()) go->SetActive(on);
}
}  // namespace

void AdsPersonlize::Start() {
  // A missing key reads as 0, so the panel stays visible until Continue() has stored 1.
  gameObject()->SetActive(PlayerPrefs::GetInt("PolicyCheck", 0) == 0);
  Switch(AdPanel, true);
}

void AdsPersonlize::PersonalisedadsSet() {
  Switch(Unpersonlisedbar, false);
  Switch(Personlisedbar, true);
  Switch(AcceptText, true);
  Switch(DeclineText, false);
  // Only remembered here; nothing reaches the store before Continue().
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

// Stores the current choice and marks the question as answered. Without a press on either option
// npaTempValue keeps its initial 1 unless the scene sets another value, so non-personalised is the
// default.
void AdsPersonlize::Continue() {
  PlayerPrefs::SetInt("npa", npaTempValue);
  gameObject()->SetActive(false);
  PlayerPrefs::SetInt("PolicyCheck", 1);
}

std::string AdsPersonlize::PrivacyPageUrl(bool maker) {
  // Trailing slashes are stripped so that the join yields exactly one: "host/app//" becomes
  // "host/app/privacy.html" for the maker.
  std::string base = Runtime::Current()->env().settings.Get("privacy_url");
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/" + (maker ? "privacy.html" : "zelt-privacy.html");
}

void AdsPersonlize::OnClickPrivacyPolicy() { Application::OpenURL(PrivacyPageUrl(IsThisZarnok)); }

void AdsPersonlize::Reflect(Reflector& r) {
  QM_FIELDS(r, IsThisZarnok, AdPanel, Personlisedbar, Unpersonlisedbar, AcceptText, DeclineText, settingBar,
             npaTempValue);
  QM_METHODS(r, PersonalisedadsSet, UnPersonalisedadsSet, Manage, Continue, OnClickPrivacyPolicy);
}

}  // namespace qm
