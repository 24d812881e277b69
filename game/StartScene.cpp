/*
 * Chooses at launch between loading the game and asking for a rating, using the saved "review"
 * number. At 0 it stores 1 and loads scene 1 after two seconds; at 1 it shows the star panel and
 * waits for a choice; other values load without asking. A low rating sets the number back to 0, a
 * high one sets it to 5 and opens the store page.
 */
#include "game/StartScene.h"

#include "engine/core/Platform.h"
#include "engine/store/Store.h"
#include "game/MyGameManager.h"

namespace qm {

namespace {
void Switch(const Ref<GameObject>& o, bool on) {
  if (GameObject* go = o.get()) go->SetActive(on);
}
}  // namespace

void StartScene::Start() {
  const int review = PlayerPrefs::GetInt("review", 0);
  if (review == 1) {
    Switch(starPanel, true);
    Debug::Log("is this calling two");
    for (auto& s : starImage) Switch(s, false);
    return;
  }
  // A stored 5 becomes 6, then 7 on later launches, so the panel, which needs exactly 1, stays
  // away.
  PlayerPrefs::SetInt("review", review + 1);
  Invoke("LoadNextScene", 2.0f);
}

void StartScene::LoadNextScene() { SceneManager::LoadScene(1); }

void StartScene::Stars(int star) {
  startcOUNT = star;
  if (star >= 1 && star <= 5)
    for (int i = 0; i < star && i < static_cast<int>(starImage.size()); ++i) Switch(starImage[i], true);
  // The short delays leave the lit stars visible before the panel closes. A number outside 1 to 5
  // lights nothing and starts nothing.
  if (star >= 1 && star <= 3) Invoke("CancelRate", 0.5f);
  else if (star == 4 || star == 5) Invoke("OkThanks", 1.0f);
}

void StartScene::CancelRate() {
  Switch(starPanel, false);
  Switch(thankyouPanel, true);
  Invoke("OffThanks", 1.0f);
  // Asks again later: the next launch turns 0 into 1, and the one after that shows the panel.
  PlayerPrefs::SetInt("review", 0);
  Invoke("LoadNextScene", 2.0f);
}

void StartScene::OffThanks() { Switch(thankyouPanel, false); }

void StartScene::OkThanks() {
  Switch(starPanel, false);
  if (startcOUNT > 3) callForReview();
  Switch(thankyouPanel, false);
}

void StartScene::callForReview() {
  Debug::Log("asaddd");
  Invoke("LoadNextScene", 2.0f);
  PlayerPrefs::SetInt("review", 5);
  RateUs();
}

void StartScene::RateUs() { Application::OpenURL(MyGameManager::StorePageUrl()); }

void StartScene::OffStar_Panel() {
  Switch(starPanel, false);
  PlayerPrefs::SetInt("review", 5);
}

void StartScene::RatePanel() {
  Switch(starPanel, false);
  Switch(thankyouPanel, true);
}

void StartScene::Reflect(Reflector& r) {
  QM_FIELDS(r, starPanel, thankyouPanel, starImage, startcOUNT);
  QM_METHODS(r, LoadNextScene, Stars, CancelRate, OkThanks, OffThanks, callForReview, RateUs, OffStar_Panel,
              RatePanel);
}

}  // namespace qm
