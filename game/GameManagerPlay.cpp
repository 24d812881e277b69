// The play sequence from the garage into the city, the player's vehicles (creating them, getting
// in and out, taking over a traffic car, the helicopter), the motorbike controls, the traffic and
// the mini-map switch; and the link through which the avatar's and the vehicles' packages reach
// the game.
#include <cmath>

#include "actors/UnfreezeManager.h"
#include "ads/AdmobManager.h"
#include "engine/packages/AvatarController.h"
#include "engine/packages/EnterExit.h"
#include "engine/packages/PlayerLink.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/packages/VehicleCamera.h"
#include "engine/store/Store.h"
#include "game/FollowTargetCamera.h"
#include "game/MyGameManager.h"
#include "promo/Kivo_Manager.h"
#include "traffic/VehicleRefData.h"

namespace qm {

namespace {

constexpr int kTrafficRequests = 100;

// Sets the chase distance, height and damping for a kind of vehicle. A missing camera or component
// leaves everything as it was.
void SetVehicleCamera(GameObject* camera, float distance, float height, float damping) {
  auto* follow = camera ? camera->GetComponent<VehicleCamera>() : nullptr;
  if (!follow) return;
  follow->Distance = distance;
  follow->Height = height;
  follow->HeightDamping = damping;
}

// Gives the engine packages access to the game without their knowing MyGameManager. It holds no
// state and looks the manager up on each call, so it stays usable when the manager is replaced,
// and with none present it returns null or does nothing.
class GameManagerLink final : public PlayerLink {
 public:
  GameObject* Player() override { return gm() ? gm()->MyGangsta.get() : nullptr; }
  GameObject* VehicleCameraObject() override { return gm() ? gm()->VehicleCamera.get() : nullptr; }
  GameObject* ThirdPersonCamera() override { return gm() ? gm()->TPSCamera.get() : nullptr; }
  void ShowEnterVehicle(bool on) override { Show(&MyGameManager::EnterVehicleBtn, on); }
  void ShowTakeOver(bool on) override { Show(&MyGameManager::Enter1stTimeBtn, on); }
  void ShowHeliBoarding(bool on) override { Show(&MyGameManager::heliEnterBtn, on); }
  void DroppedIntoWater(GameObject* what) override {
    if (gm()) gm()->DroppedIntoWater(what);
  }
  void TakeOverVehicle(GameObject* car) override {
    auto* ref = car ? car->GetComponent<VehicleRefData>() : nullptr;
    if (!gm() || !ref) return;
    // CarNo is the index into the traffic list, which the final true selects. The car passed in is
    // not hidden here, unlike in EnterInAiCar1sTime.
    gm()->CreateVehicle(ref->CarNo, {car->transform()->position(), car->transform()->rotation()}, true);
  }

 private:
  static MyGameManager* gm() { return MyGameManager::Instance; }
  // The pointer to member lets one helper serve all three buttons and keeps the checks for a
  // missing manager or button in one place.
  static void Show(Ref<GameObject> MyGameManager::*button, bool on) {
    if (gm())
      if (GameObject* b = (gm()->*button).get()) b->SetActive(on);
  }
};

// PlayerLink::Current points at this object, so it has static lifetime rather than belonging to a
// manager.
GameManagerLink g_link;

}  // namespace

// Read from where the forward points, so a car on its side or its roof still gives the way it faces.
float MyGameManager::HeadingOf(Quaternion rotation) {
  const Vector3 f = rotation * Vector3::forward();
  // When the vehicle points almost straight up or down, its forward has a level length below 0.001
  // and gives no usable direction, so the Euler yaw is taken instead.
  if (f.x * f.x + f.z * f.z < 1e-6f) return rotation.eulerAngles().y;
  // The x part comes first, so facing along z is 0 degrees and along x is 90. Repeat turns the
  // negative half into 180 to 360: -90 becomes 270.
  return Mathf::Repeat(std::atan2(f.x, f.z) * Mathf::Rad2Deg, 360.0f);
}

void MyGameManager::InstallPlayerLink(bool on) {
  if (on) PlayerLink::Current = &g_link;
  else if (PlayerLink::Current == &g_link) PlayerLink::Current = nullptr;
}

// ---------------------------------------------------------------- the play sequence

void MyGameManager::Play() {
  PlayClick(ClickConfirm);
  StartCoroutine(PlaySteps());
}

// Runs behind the loading panel: the avatar and his car appear after 1 s, the controls at 3 s, the
// map and traffic at 3.2 s, and the panel lifts at 3.4 s. The waits spread the creation work, and
// the player sees the city only when all of it has been requested.
Task MyGameManager::PlaySteps() {
  Switch(LoadingPanel, true);
  // This also switches the third-person camera back on, which the play sequence relies on.
  CloseGarage();
  co_await WaitForSeconds(1);
  ActiveMyGangta();
  co_await WaitForSeconds(2);
  Switch(GamePlayPanel, true);
  Switch(TPSControlPanel, true);
  if (UnfreezeManager::Instance) UnfreezeManager::Instance->ShowAllPhysicalObjects();
  if (MusicOn() && MusicSource) MusicSource->Stop();
  // The first mission call comes one full offer delay after this point.
  ActiveAMission();
  co_await WaitForSeconds(0.2);
  ShowMiniMap();
  CreateTraffic();
  co_await WaitForSeconds(0.2);
  Switch(LoadingPanel, false);
  if (AdmobManager* ads = AdmobManager::instance) ads->ShowInterstitial();
  if (Kivo_Manager::Instance) Kivo_Manager::Instance->ResetMainBanners();
}

void MyGameManager::ActiveMyGangta() {
  Switch(MyGangsta, true);
  // With false the car comes from the garage list and waits at its place, and the avatar stays on
  // foot.
  CreateVehicle(PlayerPrefs::GetInt("CurrentCar", 0), transformForVehicle, false);
}

// ---------------------------------------------------------------- vehicles

void MyGameManager::CreateVehicle(int no, const Placement& CurrentTransform, bool LetHimIn) {
  // LetHimIn decides more than who sits inside: true takes the template from the drivable versions
  // of traffic cars, false from the garage vehicles. The same number means a different vehicle in
  // each list.
  const std::vector<const ObjectTemplate*>& list = LetHimIn ? AIVehicleTemplates : VehicleTemplates;
  // Checked before the old vehicle is touched, so a bad number leaves the player with the one he
  // has.
  if (no < 0 || no >= static_cast<int>(list.size()) || !list[no]) {
    Debug::LogError(std::string(LetHimIn ? "AIVehicleTemplates" : "VehicleTemplates") + " has no vehicle " +
                    std::to_string(no));
    return;
  }
  if (GameObject* old = CurrentVehicle.get()) {
    // The player gets out first: the avatar rides as a child of the vehicle and would go with it.
    if (isPlayerInVehicle && MyGangsta && MyGangsta->transform()->IsChildOf(old->transform())) EnterExit();
    Destroy(old);
    CurrentVehicle = nullptr;
  }
  Vector3 position = CurrentTransform.position;
  Quaternion rotation = CurrentTransform.rotation;
  if (LetHimIn) {
    // A car taken over may lie on its side or roof. The new one starts one unit higher and
    // upright, keeping only the heading, so that it drops onto its wheels instead of starting
    // inside the ground.
    position += Vector3::up();
    rotation = Quaternion::Euler(0, HeadingOf(rotation), 0);
  }
  GameObject* vehicle = Instantiate(*list[no], position, rotation);
  CurrentVehicle = vehicle;
  // The qualified name is needed because inside this class a plain EnterExit means the method.
  auto* door = vehicle->GetComponent<qm::EnterExit>();
  // A vehicle without a door component is treated as a car.
  BikeIsCurrentVehicle = door && door->BikeIsCurrentVehicle;
  if (BikeIsCurrentVehicle) {
    bikeScript = vehicle->GetComponent<MotorbikeController>();
    SetVehicleCamera(VehicleCamera.get(), 2, 1.5f, 7);
  } else {
    if (DrivingControls* controls = _drivingButtons.get()) controls->TakeOver(vehicle);
    SetVehicleCamera(VehicleCamera.get(), 3, 1.25f, 5);
  }
  // EnterExit is a toggle. It puts the player in here because the exit above has cleared
  // isPlayerInVehicle if he was riding the old vehicle.
  if (LetHimIn) EnterExit();
}

void MyGameManager::CreateVehicleAt(int no, Transform* CurrentTransform, bool LetHimIn) {
  // Copies a transform into a Placement for callers that hold only the transform; null is ignored.
  if (!CurrentTransform) return;
  CreateVehicle(no, {CurrentTransform->position(), CurrentTransform->rotation()}, LetHimIn);
}

void MyGameManager::EnterExit() {
  GameObject* vehicle = CurrentVehicle.get();
  auto* door = vehicle ? vehicle->GetComponent<qm::EnterExit>() : nullptr;
  if (!door) {
    Debug::LogWarning("EnterExit: there is no vehicle to get into or out of");
    return;
  }
  // One button serves both directions, with isPlayerInVehicle as the state. Each branch sets the
  // panels and the flag together, and they must stay in step because MissionEndSteps and
  // CreateVehicle read the flag.
  if (isPlayerInVehicle) {
    door->LetPlayerOut();
    Switch(EnterVehicleBtn, false);
    Switch(TPSControlPanel, true);
    Switch(CarControlPanel, false);
    Switch(BikeControlPanel, false);
    isPlayerInVehicle = false;
    if (MusicOn() && MusicSource) MusicSource->Stop();
  } else {
    door->LetPlayerIn();
    Switch(TPSControlPanel, false);
    // These two lines show exactly one of the panels, chosen by the flag that CreateVehicle set.
    Switch(CarControlPanel, !BikeIsCurrentVehicle);
    Switch(BikeControlPanel, BikeIsCurrentVehicle);
    if (MusicOn()) JustPlayMyMusic(Drive_Music);
    isPlayerInVehicle = true;
  }
}

void MyGameManager::EnterInAiCar1sTime() {
  auto* avatar = MyGangsta ? MyGangsta->GetComponent<AvatarController>() : nullptr;
  GameObject* car = avatar ? avatar->AiCurrentObj.get() : nullptr;
  if (!car) return;
  AiCurrentObjTemp = car;
  auto* ref = car->GetComponent<VehicleRefData>();
  if (!ref) {
    Debug::LogWarning("EnterInAiCar1sTime: " + car->name + " has no VehicleRefData");
    return;
  }
  CreateVehicle(ref->CarNo, {car->transform()->position(), car->transform()->rotation()}, true);
  if (!CurrentVehicle) return;  // no drivable version: the traffic car stays where it is
  // Read again through the reference, so a car destroyed in the meantime is skipped.
  if (GameObject* taken = AiCurrentObjTemp.get()) taken->SetActive(false);
}

void MyGameManager::EnterExitHeli() {
  // The same flag as for road vehicles serves as the toggle here: set means land and leave, clear
  // means board.
  if (isPlayerInVehicle) {
    Switch(DummyHelicopter, true);
    Switch(MyGangsta, true);
    Switch(HeliCamera, false);
    Switch(TPSCamera, true);
    Switch(TPSControlPanel, true);
    Switch(HeliControls, false);
    isPlayerInVehicle = false;
    // The avatar must be detached before the helicopter is destroyed, or he would go with his
    // parent. Passing true keeps his world position, so he stands where the helicopter was.
    if (MyGangsta) MyGangsta->transform()->SetParent(nullptr, true);
    if (MusicOn() && MusicSource) MusicSource->Stop();
    if (GameObject* heli = CurrentHelicopter.get()) Destroy(heli);
    CurrentHelicopter = nullptr;
    return;
  }
  // Tested before anything is switched, so a missing template leaves the avatar, cameras and
  // panels unchanged.
  if (!HelicopterTemplate) {
    Debug::LogError("EnterExitHeli: HelicopterTemplate is not set");
    return;
  }
  Switch(MyGangsta, false);
  Switch(TPSCamera, false);
  Switch(HeliCamera, true);
  Switch(DummyHelicopter, false);
  GameObject* heli = Instantiate(*HelicopterTemplate, nullptr);
  CurrentHelicopter = heli;
  // Each boarding creates a new helicopter, so the chase camera has to be given its target again.
  if (HeliCamera)
    if (auto* follow = HeliCamera->GetComponent<FollowTargetCamera>()) follow->Target = heli->transform();
  if (MyGangsta) {
    // The hidden avatar rides at the helicopter's origin, which is what brings him to the landing
    // place on the way out.
    MyGangsta->transform()->SetParent(heli->transform(), false);
    MyGangsta->transform()->SetLocalPosition(Vector3::zero());
    MyGangsta->transform()->SetLocalRotation(Quaternion::identity());
  }
  Switch(TPSControlPanel, false);
  Switch(HeliControls, true);
  if (MusicOn()) JustPlayMyMusic(Drive_Music);
  isPlayerInVehicle = true;
}

// ---------------------------------------------------------------- motorbike controls

void MyGameManager::BikeAccelForward(float amount) {
  // The motorbike inputs write straight to the controller that CreateVehicle stored, and do
  // nothing while there is none.
  if (bikeScript) bikeScript->Throttle = amount;
}
void MyGameManager::BikeAccelBack(float amount) {
  if (bikeScript) bikeScript->ReverseThrottle = amount;
}
void MyGameManager::BikeSteer(float amount) {
  if (bikeScript) bikeScript->SteerAmount = amount;
}
void MyGameManager::BikeHandBrake(bool HBrakeing) {
  if (bikeScript) bikeScript->Brake = HBrakeing;
}
void MyGameManager::BikeShift(bool Shifting) {
  if (bikeScript) bikeScript->Shift = Shifting;
}

// ---------------------------------------------------------------- traffic

void MyGameManager::CreateTraffic() {
  TrafficLaneManager* lanes = TrafficLaneManager::Instance;
  if (!lanes) {
    Debug::LogWarning("CreateTraffic: there is no traffic lane manager");
    return;
  }
  // The map and the avatar to watch are set before any vehicle is requested.
  lanes->SetActiveTrafficMap(0);
  if (MyGangsta) lanes->AddMonitoredTransform(MyGangsta->transform());
  // These are 100 requests, not 100 vehicles: no result is looked at, so fewer may appear.
  for (int i = 0; i < kTrafficRequests; ++i) lanes->SpawnRandomVehicle(-1, -1);
}

void MyGameManager::DestroyTraffic() {
  if (TrafficLaneManager* lanes = TrafficLaneManager::Instance) lanes->DespawnAllTraffic();
}

void MyGameManager::ReflectPlay(Reflector& r) {
  QM_METHODS(r, Play);
  r.Method("PlaySteps", this, &MyGameManager::StartPlaySteps);
  QM_METHODS(r, ActiveMyGangta);
  // Inspection uses the name CreateVehicle but reaches the form that takes a Transform.
  r.Method("CreateVehicle", this, &MyGameManager::CreateVehicleAt);
  QM_METHODS(r, EnterExit, EnterInAiCar1sTime, EnterExitHeli, BikeAccelForward, BikeAccelBack, BikeSteer,
              BikeHandBrake, BikeShift, CreateTraffic, DestroyTraffic);
}

}  // namespace qm
