// The game's one flow component: menus, settings, cash, garage, weapon store, play sequence and
// vehicles, missions, death and respawn. Its operations are split over several source files, one
// per area of the game (core, garage, store, play, missions, respawn).
#pragma once
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Runtime.h"
#include "engine/packages/DrivingControls.h"
#include "engine/packages/MotorbikeController.h"
#include "engine/packages/OrbitCamera.h"
#include "engine/ui/UI.h"

namespace qm {

// One vehicle of the garage list. The price starts at 0 and the display object may be left unset.
struct CarsInGarageData {
  int Price = 0;
  Ref<GameObject> DummyCarObj;
  std::string VehicleName;
  void Reflect(Reflector& r) { QM_FIELDS(r, Price, DummyCarObj, VehicleName); }
};

// One weapon of the store list. WeaponName does three jobs: label on screen, saved key of the
// unlock, and the name compared with the free weapons.
struct WeaponInStore {
  std::string WeaponName;
  int Price = 0;
  // The display model in the store. It is separate from the entry in WeaponObjects that the avatar
  // carries.
  Ref<GameObject> DummyWeapon;
  Ref<GameObject> LockIcon;
  void Reflect(Reflector& r) { QM_FIELDS(r, WeaponName, Price, DummyWeapon, LockIcon); }
};

// One mission: its text and the template it refers to. The struct does not own the template, and
// the pointer is null until set.
struct MissionData {
  std::string MissionDescription;
  const ObjectTemplate* MissionTemplate = nullptr;
  void Reflect(Reflector& r) { QM_FIELDS(r, MissionDescription, MissionTemplate); }
};

// A position and rotation in the world (where the player's own vehicle is created).
struct Placement {
  Vector3 position;
  Quaternion rotation;
  void Reflect(Reflector& r) { QM_FIELDS(r, position, rotation); }
};

// Holds the state shared by all the areas of the game, so a field set in one source file is often
// read in another. The object references are Refs and may be empty, so code that reaches through
// one checks it first.
class MyGameManager final : public Component {
  QM_COMPONENT(MyGameManager)
 public:
  MyGameManager();
  static MyGameManager* Instance;

  std::vector<CarsInGarageData> _carsInGarageData;
  // Indexed by CurrentDummyWeaponNo. Its order must match WeaponObjects, because SelectWeapon uses
  // the same index for both.
  std::vector<WeaponInStore> _WeaponInStore;
  std::vector<MissionData> _MissionData;
  // The avatar. The water respawn compares objects with it to tell the avatar from a vehicle, and
  // looks up its Health and WeaponManager as components.
  Ref<GameObject> MyGangsta;
  Ref<GameObject> TPSCamera;
  Ref<GameObject> VehicleCamera;
  Ref<GameObject> EnterVehicleBtn;
  Ref<GameObject> Enter1stTimeBtn;
  Ref<GameObject> heliEnterBtn;
  const ObjectTemplate* BulletHitEffect = nullptr;  // the impact of an enemy's bullet
  Ref<Component> Cp;  // the helicopter's control panel
  std::vector<Ref<GameObject>> ThingsOffAtStart;
  // ResetVehicle acts on this one. ReSpawn also needs it, with an EnterExit component, to find
  // where to stand the avatar; while it is empty the avatar is not moved.
  Ref<GameObject> CurrentVehicle;
  Ref<GameObject> CurrentHelicopter;
  Ref<GameObject> CurrentMissionObj;
  std::vector<const ObjectTemplate*> VehicleTemplates;
  const ObjectTemplate* HelicopterTemplate = nullptr;
  Ref<GameObject> DummyHelicopter;
  // The weapons the avatar can carry, in the order of _WeaponInStore. SelectWeapon leaves one
  // active.
  std::vector<Ref<GameObject>> WeaponObjects;
  std::vector<Ref<GameObject>> VideoAdWarnings;
  std::vector<const ObjectTemplate*> AIVehicleTemplates;
  Ref<GameObject> MainMenuPanel;
  Ref<GameObject> SettingsPanel;
  Ref<GameObject> GaragePanel;
  Ref<GameObject> GamePlayPanel;
  Ref<GameObject> QuitPanel;
  Ref<GameObject> LoadingPanel;
  Ref<GameObject> Lock;
  Ref<GameObject> SelectCarBtn;
  Ref<GameObject> MusicOff;
  Ref<GameObject> SoundOff;
  Ref<GameObject> TPSControlPanel;
  Ref<GameObject> CarControlPanel;
  Ref<GameObject> BikeControlPanel;
  Ref<GameObject> StorePanel;
  // Shown while the picked weapon is locked, when SelectWeaponBtn is hidden; WeaponStats and
  // UnlockWeapon switch the two in opposite directions.
  Ref<GameObject> WeaponLocker;
  Ref<GameObject> SelectWeaponBtn;
  // Shown from the avatar's death until MakeMyGangstaAlive, in place of TPSControlPanel.
  Ref<GameObject> DeathPanel;
  Ref<GameObject> BlackScreen;
  Ref<GameObject> UnlockParticleGarage;
  Ref<GameObject> MiniMap;
  Ref<GameObject> MissionEndPanel;
  Ref<GameObject> MissionAssignPanel;
  Ref<GameObject> PlayStorebtn;
  Ref<GameObject> GarageObj;
  Ref<GameObject> WeaponStoreObj;
  Ref<GameObject> HeliControls;
  Ref<GameObject> HeliCamera;
  Ref<GameObject> VideoAdBtnStore;
  Ref<Text> SoundTxt;
  Ref<Text> MusicTxt;
  Ref<Text> GarageDesTxt;
  Ref<Text> CashTextMM;
  Ref<Text> CashTxtGarage;
  Ref<Text> VehicleNameTxt;
  Ref<Text> WeaponNameTxt;
  // The store's message line: the price, the lack of cash, and the prompts after unlocking and
  // selecting.
  Ref<Text> StoreDesTxt;
  Ref<Text> StoreCashTxt;
  Ref<Text> MissionStatusTxt;
  Ref<Text> WinCashTxt;
  Ref<Text> MissionEndDesTxt;
  Ref<Text> MissionDesTxt;
  const AudioClip* Click = nullptr;
  const AudioClip* ClickConfirm = nullptr;
  const AudioClip* ClickElec1 = nullptr;
  const AudioClip* ClickElec2 = nullptr;
  const AudioClip* clickGun1 = nullptr;
  const AudioClip* ClickGun2 = nullptr;
  const AudioClip* MM_Music = nullptr;
  const AudioClip* Garage_Music = nullptr;
  const AudioClip* Drive_Music = nullptr;
  const AudioClip* Store_Music = nullptr;
  const AudioClip* Mc_Music = nullptr;
  const AudioClip* MF_Music = nullptr;
  const AudioClip* IncomingCall = nullptr;
  // May be empty; CloseStore checks it before stopping the music.
  Ref<AudioSource> MusicSource;
  Ref<AudioSource> Source;
  Placement transformForVehicle;
  Ref<DrivingControls> _drivingButtons;
  Ref<OrbitCamera> StoreCam;
  Ref<GameObject> LoadingAdvert;
  Ref<GameObject> watchAdPanel;
  // Candidate places for vehicles that fell into water. Empty entries are allowed and are passed
  // over.
  std::vector<Ref<GameObject>> Respawn_Objects;
  // Distance to each respawn point, by the same index. Give it at least as many slots as
  // Respawn_Objects, since points past its end are not considered.
  std::vector<float> Dist;
  bool isPlayerInVehicle = false;
  bool BikeIsCurrentVehicle = false;
  Ref<GameObject> AiCurrentObjTemp;
  int CurrentDummyCarNo = 0;
  // The weapon picked in the store, kept between visits. It can be out of range, so each use
  // checks it against the list it indexes.
  int CurrentDummyWeaponNo = 0;
  int CurrentMissionNo = 0;
  int TotalEnemiesToKill = 0;
  int EnemiesAlreadyKilled = 0;
  Ref<MotorbikeController> bikeScript;
  // True from a fall into water until the black screen clears, 2.5 seconds later. It also keeps
  // DragSaver from being overwritten meanwhile.
  bool respawingOnce = false;
  // Tells MyGangstaIsDead whether there is a mission to fail.
  bool MissionContinueCheck = false;
  // The drag a vehicle had before the water. There is one slot for all vehicles, so only one
  // respawn may be under way.
  float DragSaver = 0;

  // ---- lifecycle
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void Reflect(Reflector& r) override;

  // ---- core: settings, music, cash, quit panel, links
  void ThingsThatShoudBeOffAtStart();
  void ApplySettings();
  void SetSound();
  void SetMusic();
  void MainSetting(bool Status);
  void JustPlayMyMusic(const AudioClip* Name);
  // Amount is signed: the rewarded video passes 100, a weapon purchase passes minus its price.
  void UpdateCashInBank(int Amount);
  int MyBalance();
  void Quit(std::string Status);
  void MoreGames();
  void BackToHome();
  void LoadAd();
  void hideMiniMap();
  void ShowMiniMap();

  // ---- garage
  void MainMenuToGarage();
  void OpenGarage();
  void CarStats(int NO);
  bool IsPlayerCarLocked();
  void Next();
  void Previous();
  void SelectCurrentCar();
  void UnlockCar();
  void CloseGarage();
  void GarageToMainMenu();

  // ---- weapon store
  void OpenStore();
  void CloseStore();
  void OnclickWeaponbtn(int NO);
  void WeaponStats(int NO);
  bool IsThisWeaponLocked(std::string WeaponName);
  void UnlockWeapon();
  void SelectWeapon();

  // ---- play sequence and vehicles
  void Play();
  // A coroutine body: start it through StartCoroutine, as StartPlaySteps does, rather than as a
  // plain call.
  Task PlaySteps();
  void ActiveMyGangta();
  void CreateVehicle(int no, const Placement& CurrentTransform, bool LetHimIn);
  void EnterExit();
  void EnterInAiCar1sTime();
  void EnterExitHeli();
  void BikeAccelForward(float amount);
  void BikeAccelBack(float amount);
  void BikeSteer(float amount);
  void BikeHandBrake(bool HBrakeing);
  void BikeShift(bool Shifting);
  void CreateTraffic();
  void DestroyTraffic();

  // ---- missions
  void ActiveAMission();
  void MissionDetails();
  void Accept();
  void Decline();
  void EnemyKilledFn();
  // Status is false for a failed mission; the avatar's death passes false with a delay of 2.
  void MissionEnd(bool Status, int delay);
  Task MissionEndSteps(bool Status, int delay);
  void ContinueAfterMission();

  // ---- death, respawn and recovery
  void MyGangstaIsDead();
  void MakeMyGangstaAlive();
  void DroppedIntoWater(GameObject* PlayerObject);
  // Takes a Ref, not a raw pointer, because the object may be destroyed during the one-second
  // wait; ReSpawn then gets null and does nothing.
  Task Fade_In_Out(Ref<GameObject> PlayerObject);
  void ReSpawn(GameObject* PlayerObject);
  void ResetVehicle();
  void WatchVideoAdForFreeCash();
  // Pays the cash; WatchVideoAdForFreeCash only shows the video.
  void RewardForVideoAd();
  void Offwarnings();

  // The game's page in the application store, and the maker's developer page.
  static std::string StorePageUrl();
  static std::string DeveloperPageUrl();

 private:
  void PlayClick(const AudioClip* clip);
  // The store asks this both before starting its music and before stopping it.
  bool MusicOn() const;
  static void Switch(const Ref<GameObject>& obj, bool on);
  void ReflectCore(Reflector& r);
  void ReflectGarage(Reflector& r);
  void ReflectStore(Reflector& r);
  void ReflectPlay(Reflector& r);
  void ReflectMissions(Reflector& r);
  // Registers the respawn methods by name. A method added to that source file has to be listed
  // there too before it can be reached by name.
  void ReflectRespawn(Reflector& r);
  // Entry points that start the timed sequences by name, and the take-over placement as an object.
  void StartPlaySteps() { StartCoroutine(PlaySteps()); }
  void StartMissionEndSteps(bool Status, int delay) { StartCoroutine(MissionEndSteps(Status, delay)); }
  void StartFade_In_Out(GameObject* PlayerObject) { StartCoroutine(Fade_In_Out(PlayerObject)); }
  void CreateVehicleAt(int no, Transform* CurrentTransform, bool LetHimIn);
  void SetVehicleControls(bool on);
  static void InstallPlayerLink(bool on);
  // The heading (yaw about the vertical) of a rotation.
  static float HeadingOf(Quaternion rotation);
};

}  // namespace qm
