// What the game scene needs for play: the avatar with its body, health, weapons and controller;
// the cameras; the on-foot, car, motorbike and helicopter controls; the enter, take-over and
// boarding buttons; the death, mission and play controls; the store's orbit camera; the vehicle
// templates and the helicopter's.
#include "engine/audio/Audio.h"
#include "engine/packages/AvatarController.h"
#include "engine/packages/Damage.h"
#include "engine/packages/DrivingControls.h"
#include "engine/packages/Health.h"
#include "engine/packages/Joystick.h"
#include "engine/packages/MiniMap.h"
#include "engine/packages/OrbitCamera.h"
#include "engine/packages/ThirdPersonCamera.h"
#include "engine/packages/VehicleCamera.h"
#include "engine/packages/Weapon.h"
#include "engine/packages/WeaponManager.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/HoldButton.h"
#include "game/FollowTargetCamera.h"
#include "game/MyGameManager.h"
#include "scenes/CityLayout.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

// One row per weapon; Weapons() copies damage into the object's Damage component and the rest into
// its Weapon. The row number becomes the object's place in the manager's WeaponObjects list, so
// moving a row changes which weapon that index means.
struct WeaponSpec {
  float damage;
  float range;  // 0: a blow at arm's length
  float interval;
  int rays;
  float spread;
  const char* sound;
};
// In the order of the store's catalogue: Punch, Baton, Colt Python, Uzi, Shotgun, AK-47, Sniper
// Rifle, Minigun.
constexpr WeaponSpec kWeapons[] = {
    {10, 0, 0.5f, 1, 0, "PunchSwing"},   {20, 0, 0.6f, 1, 0, "BatonSwing"},      {34, 60, 0.45f, 1, 0, "PistolShot"},
    {12, 50, 0.08f, 1, 0, "UziShot"},    {10, 30, 0.9f, 7, 6, "ShotgunShot"},    {22, 80, 0.12f, 1, 0, "RifleShot"},
    {100, 200, 1.2f, 1, 0, "SniperShot"}, {14, 70, 0.05f, 1, 0, "MinigunShot"},
};

// Builds the play objects once and is then thrown away; what it makes stays with the runtime and
// the game manager. avatar_ and hands_ are null until Avatar() has run.
class PlayBuilder {
 public:
  explicit PlayBuilder(GameSceneContext& ctx) : ctx_(ctx), rt_(ctx.rt), gm_(ctx.gm) {}

  // Avatar() goes first: Cameras() follows gm_->MyGangsta, and OnFootControls() binds to avatar_
  // and hands_. The manager's cameras, panels and enter buttons are used without a null check, so
  // they must be set before this runs.
  void Build() {
    Avatar();
    Cameras();
    OnFootControls();
    VehicleButtons();
    CarControls();
    BikeControls();
    HeliControls();
    PanelControls();
    StoreCamera();
    gm_->VehicleTemplates = PlayerVehicleTemplates();
    gm_->AIVehicleTemplates = DrivableTrafficTemplates();
    BuildHelicopterTemplate(ctx_);
  }

 private:
  // The avatar stands beside the vehicle's parking place, hidden until play begins.
  void Avatar() {
    GameObject* avatar = MakeObject(rt_, "MyGangsta", ctx_.world, City::kAvatarStart, false);
    avatar->tag = "Player";
    // The lookup can give a negative number for an unknown name; max then falls back to layer 0.
    // RegisterScenes names the layers before either scene is built, and BuildTraffic makes its
    // PlayerLayerMask from the same name.
    avatar->layer = std::max(0, LayerMask::NameToLayer("Player"));
    auto* capsule = avatar->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.35f);
    capsule->SetHeight(1.8f);
    // Half the height of 1.8, so the capsule's lower end rests at the object's origin and the
    // avatar's position is that of its feet.
    capsule->SetCenter({0, 0.9f, 0});
    auto* body = avatar->AddComponent<Rigidbody>();
    body->SetIsKinematic(true);
    body->SetMass(80);
    avatar_ = avatar->AddComponent<AvatarController>();
    // The handler is bound by its name as text, so the compiler does not notice if the manager's
    // method is renamed.
    avatar->AddComponent<Health>()->OnDeath.AddPersistentListener(gm_, "MyGangstaIsDead");
    hands_ = avatar->AddComponent<WeaponManager>();
    GameObject* hand = MakeObject(rt_, "RightHand", avatar, {0.3f, 1.25f, 0.35f});
    hands_->RightHand = hand->transform();
    Weapons(hand);
    gm_->MyGangsta = avatar;
  }

  // The weapon objects in the store's order; the fists are in hand at the start.
  void Weapons(GameObject* hand) {
    // Row 4, for example, becomes WeaponObjects4, inactive, with 7 rays per shot and a spread of
    // 6. Only row 0 starts active.
    for (size_t i = 0; i < std::size(kWeapons); ++i) {
      const WeaponSpec& w = kWeapons[i];
      GameObject* go = MakeObject(rt_, "WeaponObjects" + std::to_string(i), hand, i == 0);
      auto* weapon = go->AddComponent<Weapon>();
      weapon->Range = w.range;
      weapon->FireInterval = w.interval;
      weapon->RaysPerShot = w.rays;
      weapon->SpreadAngle = w.spread;
      weapon->ShotSound = AudioClip::Get(w.sound, 0.3f);
      go->AddComponent<Damage>()->DamageAmount = w.damage;
      go->AddComponent<AudioSource>();
      // The list has to be empty before the loop, or its indices would no longer match the rows
      // and front() below would not be the fists.
      gm_->WeaponObjects.emplace_back(go);
    }
    hands_->CurrentWeapon = gm_->WeaponObjects.front();
  }

  void Cameras() {
    // This camera and the minimap follow the avatar from the start; the vehicle and helicopter
    // cameras get no target here.
    auto* tps = gm_->TPSCamera->AddComponent<ThirdPersonCamera>();
    tps->Target = gm_->MyGangsta->transform();
    gm_->VehicleCamera->AddComponent<VehicleCamera>();
    gm_->HeliCamera->AddComponent<FollowTargetCamera>();
    gm_->MiniMap->AddComponent<MiniMap>()->Target = gm_->MyGangsta->transform();
  }

  void OnFootControls() {
    GameObject* p = gm_->TPSControlPanel.get();
    avatar_->MoveStick = MakeObject(rt_, "MoveStick", p)->AddComponent<Joystick>();
    MakeButton(rt_, p, avatar_, "Jump");
    // With Hold's default arguments, pressing calls HoldFire with "true" and releasing calls it
    // with "false".
    Hold(p, "Btn_HoldFire", hands_, "HoldFire");
  }

  // The enter, take-over and boarding buttons show on the play panel where the avatar stands.
  void VehicleButtons() {
    // These three objects already exist in the manager, so they only gain a Button, where
    // MakeButton would create a new object.
    gm_->EnterVehicleBtn->AddComponent<Button>()->Bind(gm_, "EnterExit");
    gm_->Enter1stTimeBtn->AddComponent<Button>()->Bind(gm_, "EnterInAiCar1sTime");
    gm_->heliEnterBtn->AddComponent<Button>()->Bind(gm_, "EnterExitHeli");
  }

  void CarControls() {
    GameObject* p = gm_->CarControlPanel.get();
    auto* controls = p->AddComponent<DrivingControls>();
    gm_->_drivingButtons = controls;
    // Each word serves as both object name and method name: "Brake" gives Btn_Brake, which calls
    // Brake on the driving controls.
    for (const char* op : {"Throttle", "Brake", "SteerLeft", "SteerRight", "Handbrake"})
      Hold(p, std::string("Btn_") + op, controls, op);
    MakeButton(rt_, p, gm_, "EnterExit");
    MakeButton(rt_, p, gm_, "ResetVehicle");
  }

  void BikeControls() {
    GameObject* p = gm_->BikeControlPanel.get();
    Hold(p, "Btn_BikeAccelForward", gm_, "BikeAccelForward", "1", "0");
    Hold(p, "Btn_BikeAccelBack", gm_, "BikeAccelBack", "1", "0");
    // Both steering buttons call the same method and differ only in the value sent, -1 or 1;
    // letting go of either sends 0. The value is part of the name to tell the two objects apart.
    Hold(p, "Btn_BikeSteer_-1", gm_, "BikeSteer", "-1", "0");
    Hold(p, "Btn_BikeSteer_1", gm_, "BikeSteer", "1", "0");
    Hold(p, "Btn_BikeHandBrake", gm_, "BikeHandBrake");
    Hold(p, "Btn_BikeShift", gm_, "BikeShift");
    MakeButton(rt_, p, gm_, "EnterExit");
    MakeButton(rt_, p, gm_, "ResetVehicle");
  }

  void HeliControls() { MakeButton(rt_, gm_->HeliControls.get(), gm_, "EnterExitHeli"); }

  void PanelControls() {
    GameObject* garage = gm_->GaragePanel.get();
    MakeButton(rt_, garage, gm_, "Play");
    GameObject* death = gm_->DeathPanel.get();
    MakeButton(rt_, death, gm_, "MakeMyGangstaAlive");
    MakeButton(rt_, death, gm_, "WatchVideoAdForFreeCash");
    MakeButton(rt_, gm_->MissionAssignPanel.get(), gm_, "Accept");
    MakeButton(rt_, gm_->MissionAssignPanel.get(), gm_, "Decline");
    MakeButton(rt_, gm_->MissionEndPanel.get(), gm_, "ContinueAfterMission");
  }

  // The store's camera circles the weapon on display.
  void StoreCamera() {
    GameObject* room = gm_->WeaponStoreObj.get();
    // The camera orbits this pivot, 1.2 above the room's origin, and starts 3 away along z and 0.3
    // higher.
    GameObject* pivot = MakeObject(rt_, "StorePivot", room, {0, 1.2f, 0});
    auto* cam = MakeObject(rt_, "StoreCam", room, {0, 1.5f, 3})->AddComponent<OrbitCamera>();
    cam->Target = pivot->transform();
    gm_->StoreCam = cam;
  }

  // Binds one method to both edges of a press: `down` is its argument when the button is pressed,
  // `up` when it is released. Both travel as text, each as a one-element argument list.
  void Hold(GameObject* panel, const std::string& name, Component* target, const std::string& method,
            std::string down = "true", std::string up = "false") {
    MakeObject(rt_, name, panel)->AddComponent<HoldButton>()->Bind(target, method, {down}, {up});
  }

  GameSceneContext& ctx_;
  Runtime& rt_;
  MyGameManager* gm_;
  AvatarController* avatar_ = nullptr;
  WeaponManager* hands_ = nullptr;
};

}  // namespace

// Needs ctx.world and ctx.gm already set; the builder keeps a reference to ctx only for the length
// of this call.
void BuildPlay(GameSceneContext& ctx) { PlayBuilder(ctx).Build(); }

}  // namespace qm
