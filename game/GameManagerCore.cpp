// Start-up, settings, music, cash, the back key, the quit panel and the links.
#include <algorithm>
#include <cctype>
#include <climits>

#include "ads/AdmobManager.h"
#include "engine/core/Platform.h"
#include "engine/store/Store.h"
#include "game/MyGameManager.h"

namespace qm {

// Set in Awake and cleared in OnDestroy, so code that reads it must be ready for null.
MyGameManager* MyGameManager::Instance = nullptr;

namespace {
constexpr const char* kApplicationId = "com.Zarnok.Quellmarsh";

// The callers append a path that begins with a slash, so all slashes at the end of the configured
// address are dropped to leave exactly one at the join.
std::string WithoutTrailingSlash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// Percent-encodes a query value (the developer name is a setting and may hold spaces).
std::string QueryEscape(const std::string& v) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The loop variable is unsigned because isalnum is undefined for negative values, and a negative
  // byte would also give a wrong index into the hex digits.
  for (unsigned char c : v) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      // The high four bits come first: a space, 0x20, becomes %20.
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}
}  // namespace

MyGameManager::MyGameManager() : Dist(7, 0.0f) {}

std::string MyGameManager::StorePageUrl() {
  auto& s = Runtime::Current()->env().settings;
  return WithoutTrailingSlash(s.Get("store_url")) + "/store/apps/details?id=" + kApplicationId;
}

std::string MyGameManager::DeveloperPageUrl() {
  auto& s = Runtime::Current()->env().settings;
  return WithoutTrailingSlash(s.Get("store_url")) + "/store/apps/developer?id=" + QueryEscape(s.Get("developer_name"));
}

// Does nothing when the reference is empty, so callers can switch panels and objects that a scene
// has not assigned.
void MyGameManager::Switch(const Ref<GameObject>& obj, bool on) {
  if (GameObject* go = obj.get()) go->SetActive(on);
}

void MyGameManager::PlayClick(const AudioClip* clip) {
  if (AudioSource* s = Source.get()) s->PlayOneShot(clip, 0.8f);
}

// A missing key counts as on, the same default that ApplySettings and SetMusic use; the three must
// agree.
bool MyGameManager::MusicOn() const { return PlayerPrefs::GetInt("Music", 1) == 1; }

// ---------------------------------------------------------------- lifecycle

void MyGameManager::Awake() {
  Time::SetTimeScale(1);
  // The player link looks Instance up on each call, so the two are set together here and cleared
  // together in OnDestroy.
  Instance = this;
  InstallPlayerLink(true);
  Screen::SetSleepTimeout(Screen::NeverSleep);
}

void MyGameManager::Start() {
  Switch(MainMenuPanel, true);
  ThingsThatShoudBeOffAtStart();
  CurrentDummyCarNo = PlayerPrefs::GetInt("CurrentCar", 0);
  CurrentDummyWeaponNo = PlayerPrefs::GetInt("CurrentWeapon", 0);
  // Must come before the menu track below: this starts the music source with whatever clip it
  // holds, and JustPlayMyMusic then replaces that clip.
  ApplySettings();
  // Adding 0 keeps the balance but fills the three cash labels, and on a first run it stores the
  // starting 10 coins.
  UpdateCashInBank(0);
  Switch(VehicleCamera, false);
  // In these keys 1 means unlocked. Only a stored 0 is rewritten, because a missing key reads as 1
  // here.
  if (PlayerPrefs::GetInt("PlayerCarLocked0", 1) == 0) PlayerPrefs::SetInt("PlayerCarLocked0", 1);
  if (MusicOn()) JustPlayMyMusic(MM_Music);
  // The map stays hidden until PlaySteps shows it.
  hideMiniMap();
}

void MyGameManager::OnDestroy() {
  // If another manager has already taken over Instance, this one must leave the pointer and the
  // link alone, or it would cut off its successor.
  if (Instance != this) return;
  Instance = nullptr;
  InstallPlayerLink(false);
}

void MyGameManager::Update() {
  // The Escape key acts on the first visible panel in a fixed order. The quit panel is tested
  // before the menu and play panels because it can be open over them: one press opens it and the
  // next closes it.
  if (!Input::GetKeyDown(KeyCode::Escape)) return;
  auto shown = [](const Ref<GameObject>& o) { return o && o->activeInHierarchy(); };
  if (shown(GaragePanel)) {
    GarageToMainMenu();
  } else if (shown(StorePanel)) {
    CloseStore();
  } else if (shown(QuitPanel)) {
    Quit("Close");
  } else if (shown(MainMenuPanel) || shown(GamePlayPanel)) {
    Quit("Open");
  }
}

void MyGameManager::ThingsThatShoudBeOffAtStart() {
  for (auto& o : ThingsOffAtStart) Switch(o, false);
}

// ---------------------------------------------------------------- settings and music

void MyGameManager::ApplySettings() {
  // Brings the labels, the off marks, the listener volume and the music source in line with the
  // stored flags. A value other than 0 or 1 changes nothing.
  int sound = PlayerPrefs::GetInt("Sound", 1);
  if (sound == 1) {
    if (SoundTxt) SoundTxt->text = "On";
    AudioListener::SetVolume(1);
    Switch(SoundOff, false);
  } else if (sound == 0) {
    if (SoundTxt) SoundTxt->text = "Off";
    AudioListener::SetVolume(0);
    Switch(SoundOff, true);
  }
  int music = PlayerPrefs::GetInt("Music", 1);
  if (music == 1) {
    if (MusicTxt) MusicTxt->text = "On";
    Switch(MusicOff, false);
    if (MusicSource) MusicSource->Play();
  } else if (music == 0) {
    if (MusicTxt) MusicTxt->text = "Off";
    Switch(MusicOff, true);
    if (MusicSource) MusicSource->Stop();
  }
}

void MyGameManager::SetSound() {
  PlayClick(Click);
  // Only the stored flag is flipped here, and ApplySettings then reads it back and acts on it. A
  // missing key reads as 1, so the first press stores 0.
  int sound = PlayerPrefs::GetInt("Sound", 1);
  if (sound == 1) PlayerPrefs::SetInt("Sound", 0);
  else if (sound == 0) PlayerPrefs::SetInt("Sound", 1);
  ApplySettings();
}

void MyGameManager::SetMusic() {
  PlayClick(Click);
  int music = PlayerPrefs::GetInt("Music", 1);
  if (music == 1) PlayerPrefs::SetInt("Music", 0);
  else if (music == 0) PlayerPrefs::SetInt("Music", 1);
  ApplySettings();
}

void MyGameManager::MainSetting(bool Status) {
  PlayClick(Click);
  Switch(SettingsPanel, Status);
}

// Does not look at the Music setting itself: callers test MusicOn first, and a new caller has to
// do the same.
void MyGameManager::JustPlayMyMusic(const AudioClip* Name) {
  AudioSource* music = MusicSource.get();
  if (!music) return;
  music->Stop();
  music->clip = Name;
  music->Play();
}

// ---------------------------------------------------------------- cash

void MyGameManager::UpdateCashInBank(int Amount) {
  // The balance stops at the ends of its 32-bit range instead of wrapping round.
  const long long balance = static_cast<long long>(PlayerPrefs::GetInt("Coins", 10)) + Amount;
  // The sum is formed in 64 bits before it is clamped: 2147483600 plus 100 gives 2147483700, which
  // is stored as 2147483647.
  PlayerPrefs::SetInt("Coins", static_cast<int>(std::clamp<long long>(balance, INT_MIN, INT_MAX)));
  std::string shown = std::to_string(PlayerPrefs::GetInt("Coins", 10));
  if (CashTextMM) CashTextMM->text = shown;
  if (CashTxtGarage) CashTxtGarage->text = shown;
  if (StoreCashTxt) StoreCashTxt->text = shown;
}

// The default of 10 must match the one in UpdateCashInBank, or a new player's price check would
// use a different balance from the one on the labels.
int MyGameManager::MyBalance() { return PlayerPrefs::GetInt("Coins", 10); }

// ---------------------------------------------------------------- quit panel and links

void MyGameManager::Quit(std::string Status) {
  // The word selects the action, and its spelling must match exactly; an unknown word plays the
  // click and does nothing else.
  PlayClick(ClickElec2);
  if (Status == "Open") {
    Switch(QuitPanel, true);
  } else if (Status == "Close") {
    Switch(QuitPanel, false);
  } else if (Status == "Yes") {
    Application::Quit();
  } else if (Status == "Rate") {
    // The value is stored when the store page is requested, whatever the player then does there.
    PlayerPrefs::SetInt("review", 5);
    Application::OpenURL(StorePageUrl());
  }
}

void MyGameManager::MoreGames() {
  PlayClick(ClickElec2);
  Application::OpenURL(DeveloperPageUrl());
}

void MyGameManager::BackToHome() {
  PlayClick(ClickConfirm);
  // The panel goes up before the load is requested so that it covers the change of scene.
  Switch(LoadingPanel, true);
  SceneManager::LoadScene(1);
}

void MyGameManager::LoadAd() {
  if (AdmobManager::instance) AdmobManager::instance->RequestInterstitial(false);
}

// Only the Canvas is disabled. The map object keeps its active state, and ShowMiniMap reverses
// exactly this step.
void MyGameManager::hideMiniMap() {
  if (GameObject* map = MiniMap.get())
    if (Canvas* canvas = map->GetComponent<Canvas>()) canvas->SetEnabled(false);
}

void MyGameManager::ShowMiniMap() {
  if (GameObject* map = MiniMap.get())
    if (Canvas* canvas = map->GetComponent<Canvas>()) canvas->SetEnabled(true);
}

// ---------------------------------------------------------------- inspection

void MyGameManager::Reflect(Reflector& r) {
  // Each part registers the methods defined in its own source file, while the fields of all parts
  // are listed together in ReflectCore.
  ReflectCore(r);
  ReflectGarage(r);
  ReflectStore(r);
  ReflectPlay(r);
  ReflectMissions(r);
  ReflectRespawn(r);
}

void MyGameManager::ReflectCore(Reflector& r) {
  QM_STATICS(r, Instance);
  QM_FIELDS(r, _carsInGarageData, _WeaponInStore, _MissionData, MyGangsta, TPSCamera, VehicleCamera,
             EnterVehicleBtn, Enter1stTimeBtn, heliEnterBtn, BulletHitEffect, Cp, ThingsOffAtStart,
             CurrentVehicle, CurrentHelicopter, CurrentMissionObj, VehicleTemplates, HelicopterTemplate,
             DummyHelicopter, WeaponObjects, VideoAdWarnings, AIVehicleTemplates, MainMenuPanel, SettingsPanel,
             GaragePanel, GamePlayPanel, QuitPanel, LoadingPanel, Lock, SelectCarBtn, MusicOff, SoundOff,
             TPSControlPanel, CarControlPanel, BikeControlPanel, StorePanel, WeaponLocker, SelectWeaponBtn,
             DeathPanel, BlackScreen, UnlockParticleGarage, MiniMap, MissionEndPanel, MissionAssignPanel,
             PlayStorebtn, GarageObj, WeaponStoreObj, HeliControls, HeliCamera, VideoAdBtnStore, SoundTxt,
             MusicTxt, GarageDesTxt, CashTextMM, CashTxtGarage, VehicleNameTxt, WeaponNameTxt, StoreDesTxt,
             StoreCashTxt, MissionStatusTxt, WinCashTxt, MissionEndDesTxt, MissionDesTxt, Click, ClickConfirm,
             ClickElec1, ClickElec2, clickGun1, ClickGun2, MM_Music, Garage_Music, Drive_Music, Store_Music,
             Mc_Music, MF_Music, IncomingCall, MusicSource, Source, transformForVehicle, _drivingButtons,
             StoreCam, LoadingAdvert, watchAdPanel, Respawn_Objects, Dist, isPlayerInVehicle,
             BikeIsCurrentVehicle, AiCurrentObjTemp, CurrentDummyCarNo, CurrentDummyWeaponNo, CurrentMissionNo,
             TotalEnemiesToKill, EnemiesAlreadyKilled, bikeScript, respawingOnce, MissionContinueCheck,
             DragSaver);

  QM_METHODS(r, ThingsThatShoudBeOffAtStart, ApplySettings, SetSound, SetMusic, MainSetting, JustPlayMyMusic,
              UpdateCashInBank, MyBalance, Quit, MoreGames, BackToHome, LoadAd, hideMiniMap, ShowMiniMap);
}

}  // namespace qm
