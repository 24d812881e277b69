// The drivable vehicles: the garage's cars and motorbike, and drivable versions of the four
// traffic models (the one a take-over puts the player in). Every copy is named PlayerVehicle: its
// root carries the body, the solid collider (tagged "PlayerCar", so end points know it), the
// controller and the enter/exit component; below it the wheel colliders, the "PlayerCar" volume
// the avatar enters it by, the get-out point and the driver figure. A car's driver figure holds
// the steering wheel and the pedals: its hands follow the steering and its IK pins hands and feet
// to the markers on the wheel (SteeringWheel/RightHand, ...) and the pedals (Pedals/RightFoot, ...).
#include "actors/CarDriverHandler.h"
#include "engine/anim/Animator.h"
#include "engine/packages/CarController.h"
#include "engine/packages/EnterExit.h"
#include "engine/packages/MotorbikeController.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

struct CarSpec {
  const char* name;
  Vector3 body;       // width, height, length of the solid body
  float mass;
  float wheelbase;
  float track;
  float wheelRadius;
  float travel;       // suspension distance
  float accel;        // metres per second squared at full throttle, as far as the tyres allow
  bool allWheelDrive;
  float maxSpeed;
};

struct BikeSpec {
  const char* name;
  float mass;
  float wheelbase;
  float wheelRadius;
  float motor;
  float maxSpeed;
};

constexpr CarSpec kStreetCruiser{"StreetCruiser", {1.8f, 0.7f, 4.3f}, 1250, 2.7f, 1.6f, 0.34f, 0.2f, 4.5f, false, 36};
constexpr CarSpec kMuscleV8{"MuscleV8", {1.9f, 0.65f, 4.6f}, 1450, 2.8f, 1.65f, 0.36f, 0.2f, 5.5f, false, 42};
constexpr CarSpec kInterceptor{"Interceptor", {1.9f, 0.7f, 4.8f}, 1500, 2.9f, 1.65f, 0.36f, 0.2f, 6.5f, true, 45};
constexpr CarSpec kSportGT{"SportGT", {1.9f, 0.55f, 4.4f}, 1300, 2.7f, 1.65f, 0.34f, 0.15f, 7.5f, true, 50};
constexpr CarSpec kMonsterTruck{"MonsterTruck", {2.4f, 1.2f, 5.0f}, 2600, 3.2f, 2.1f, 0.7f, 0.45f, 5.0f, true, 30};
constexpr BikeSpec kDesertBike{"DesertBike", 230, 1.45f, 0.33f, 420, 34};

constexpr CarSpec kTrafficSedan{"DrivableSedan", {1.8f, 0.7f, 4.4f}, 1300, 2.7f, 1.6f, 0.34f, 0.2f, 4.5f, false, 34};
constexpr CarSpec kTrafficHatch{"DrivableHatchback", {1.7f, 0.75f, 3.8f}, 1100, 2.4f, 1.5f, 0.32f, 0.2f, 4.5f, false, 32};
constexpr CarSpec kTrafficVan{"DrivableVan", {2.0f, 1.3f, 5.0f}, 2200, 3.1f, 1.75f, 0.38f, 0.25f, 4.0f, true, 28};
constexpr BikeSpec kTrafficScooter{"DrivableScooter", 180, 1.3f, 0.3f, 300, 26};

int PlayerLayer() { return std::max(0, LayerMask::NameToLayer("Player")); }

GameObject* Child(GameObject& parent, const char* name, Vector3 local) {
  GameObject* go = Runtime::Current()->CreateGameObject(name, parent.transform());
  go->transform()->SetLocalPosition(local);
  return go;
}

WheelCollider* Wheel(GameObject& root, const char* name, Vector3 at, float radius, float travel, float load) {
  GameObject* go = Child(root, name, at);
  go->layer = root.layer;
  auto* w = go->AddComponent<WheelCollider>();
  w->radius = radius;
  w->suspensionDistance = travel;
  w->suspensionSpring.spring = 35000 * load / 300;
  w->suspensionSpring.damper = 4500 * load / 300;
  return w;
}

// The volume the avatar stands in to get in, the get-out point beside the driver's door, the driver.
EnterExit* Doors(GameObject& root, Vector3 volume, float halfWidth, Vector3 driverSeat, GameObject* driverParent) {
  GameObject* trigger = Child(root, "EnterTrigger", {0, volume.y / 2, 0});
  trigger->tag = "PlayerCar";
  trigger->layer = Layers::IgnoreRaycast;
  auto* box = trigger->AddComponent<BoxCollider>();
  box->SetSize(volume);
  box->SetIsTrigger(true);
  auto* door = root.AddComponent<EnterExit>();
  door->GetOutPoint = Child(root, "GetOutPoint", {-(halfWidth + 0.9f), 0.1f, 0.3f})->transform();
  door->DriverModel = Child(*driverParent, "DriverModel", driverSeat);
  return door;
}

Rigidbody* Body(GameObject& root, Vector3 size, float bottom, float mass) {
  root.name = "PlayerVehicle";
  root.tag = "PlayerCar";
  root.layer = PlayerLayer();
  auto* box = root.AddComponent<BoxCollider>();
  box->SetSize(size);
  box->SetCenter({0, bottom + size.y / 2, 0});
  auto* body = root.AddComponent<Rigidbody>();
  body->SetMass(mass);
  body->SetDrag(0.05f);
  body->SetAngularDrag(0.5f);
  body->SetCenterOfMass({0, bottom, 0});
  body->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
  return body;
}

// The driver sits at `seat`; the wheel is in front of his chest, the pedals at his feet.
void Driver(GameObject& root, GameObject& driver, Vector3 seat) {
  driver.AddComponent<Animator>();
  GameObject* hands = Child(driver, "hands", {0, 0.75f, 0.3f});
  // Upright: a centred wheel blends back to the hands' start rotation.
  GameObject* wheel = Child(root, "SteeringWheel", seat + Vector3{0, 0.75f, 0.45f});
  GameObject* pedals = Child(root, "Pedals", seat + Vector3{0, -0.1f, 0.75f});
  auto* pose = driver.AddComponent<CarDriverHandler>();
  pose->hands = hands;
  pose->SteeringWheel = wheel;
  pose->IKPoints.RightHand = Child(*wheel, "RightHand", {0.18f, 0, 0});
  pose->IKPoints.LeftHand = Child(*wheel, "LeftHand", {-0.18f, 0, 0});
  pose->IKPoints.RightFoot = Child(*pedals, "RightFoot", {0.12f, 0, 0});
  pose->IKPoints.LeftFoot = Child(*pedals, "LeftFoot", {-0.12f, 0, 0});
  pose->IkActive = true;
}

void BuildCar(GameObject& root, const CarSpec& c) {
  const float mount = c.wheelRadius + c.travel / 2;  // at rest the root sits on the road
  Body(root, c.body, mount, c.mass);
  auto* car = root.AddComponent<CarController>();
  const float driven = c.allWheelDrive ? 4.0f : 2.0f;
  car->AllWheelDrive = c.allWheelDrive;
  car->MotorTorque = c.accel * c.mass * c.wheelRadius / driven;
  car->ReverseTorque = 3.0f * c.mass * c.wheelRadius / driven;
  car->MaxSpeed = c.maxSpeed;
  car->BrakeTorque = 2.0f * c.mass * c.wheelRadius;  // 8 m/s2 on four wheels, short of locking them
  car->HandbrakeTorque = 4 * c.mass;
  car->ParkingBrakeTorque = 1.2f * c.mass;
  car->AntiRoll = 5.5f * c.mass;
  const float x = c.track / 2, z = c.wheelbase / 2, load = c.mass / 4;
  const char* names[] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
  const Vector3 at[] = {{-x, mount, z}, {x, mount, z}, {-x, mount, -z}, {x, mount, -z}};
  for (int i = 0; i < 4; ++i) car->Wheels.emplace_back(Wheel(root, names[i], at[i], c.wheelRadius, c.travel, load));
  const Vector3 seat{-0.4f, mount + 0.3f, 0.1f};
  EnterExit* door = Doors(root, {c.body.x + 2.6f, 2.2f, c.body.z + 1.2f}, c.body.x / 2, seat, &root);
  Driver(root, *door->DriverModel, seat);
}

void BuildBike(GameObject& root, const BikeSpec& b) {
  const float travel = 0.15f, mount = b.wheelRadius + travel / 2;
  Body(root, {0.45f, 0.7f, b.wheelbase + 0.45f}, mount, b.mass);
  auto* bike = root.AddComponent<MotorbikeController>();
  bike->MotorTorque = b.motor;
  bike->MaxSpeed = b.maxSpeed;
  const float load = b.mass / 2, z = b.wheelbase / 2;
  bike->FrontWheel = Wheel(root, "FrontWheel", {0, mount, z}, b.wheelRadius, travel, load);
  bike->RearWheel = Wheel(root, "RearWheel", {0, mount, -z}, b.wheelRadius, travel, load);
  GameObject* model = Child(root, "BikeModel", {0, 0, 0});
  bike->BikeModel = model->transform();
  auto* door = Doors(root, {2.6f, 2.0f, b.wheelbase + 1.4f}, 0.25f, {0, mount + 0.55f, -0.15f}, model);
  door->BikeIsCurrentVehicle = true;
}

template <const CarSpec& C>
void CarTemplate(GameObject& root) { BuildCar(root, C); }
template <const BikeSpec& B>
void BikeTemplate(GameObject& root) { BuildBike(root, B); }

const ObjectTemplate kGarage[] = {
    {kStreetCruiser.name, CarTemplate<kStreetCruiser>}, {kMuscleV8.name, CarTemplate<kMuscleV8>},
    {kDesertBike.name, BikeTemplate<kDesertBike>},      {kInterceptor.name, CarTemplate<kInterceptor>},
    {kSportGT.name, CarTemplate<kSportGT>},             {kMonsterTruck.name, CarTemplate<kMonsterTruck>},
};
const ObjectTemplate kDrivableTraffic[] = {
    {kTrafficSedan.name, CarTemplate<kTrafficSedan>},
    {kTrafficHatch.name, CarTemplate<kTrafficHatch>},
    {kTrafficVan.name, CarTemplate<kTrafficVan>},
    {kTrafficScooter.name, BikeTemplate<kTrafficScooter>},
};

std::vector<const ObjectTemplate*> Pointers(const ObjectTemplate* first, size_t n) {
  std::vector<const ObjectTemplate*> out;
  for (size_t i = 0; i < n; ++i) out.push_back(first + i);
  return out;
}

}  // namespace

std::vector<const ObjectTemplate*> PlayerVehicleTemplates() { return Pointers(kGarage, std::size(kGarage)); }
std::vector<const ObjectTemplate*> DrivableTrafficTemplates() {
  return Pointers(kDrivableTraffic, std::size(kDrivableTraffic));
}

}  // namespace qm
