// The tour's helicopter flight: from on foot in the city to the pad, boarding, a circuit over the
// city, a burst of fire at a wreck (a traffic car off its rails) that pushes it, and a crash into the
// wreck's take-over volume that puts the player back on foot. Flown through the helicopter's own
// controls, as a player would.
#include "app/TourHelicopter.h"

#include <cmath>
#include <sstream>

#include "app/Runner.h"
#include "app/TourPlay.h"
#include "engine/physics/Physics.h"
#include "engine/packages/TrafficLaneManager.h"
#include "engine/physics/Rigidbody.h"
#include "game/MyGameManager.h"
#include "helicopter/HelicopterController.h"

namespace qm {

namespace {

constexpr float kDrift = 0.8f;  // the template's linear drag: a drift at v goes v / drag further
constexpr float kStickRelease = 0.8f;  // the stick takes a second back to centre, thrusting less and less
constexpr float kBulletSecondsPerUnit = 0.012f;   // the weapons' flight times
constexpr float kMissileSecondsPerUnit = 0.018f;

class HelicopterFlight {
 public:
  HelicopterFlight(App& app, Runner& runner, const std::function<void(const std::string&)>& say)
      : app_(app), runner_(runner), say_(say) {}

  bool Fly() {
    if (!Board()) return false;
    Climb();
    Circuit();
    if (FireAtTheWreck()) return CrashIntoTheWreck();
    return LandAndLeave();
  }

 private:
  bool Board() {
    Say("At the heliport the player steps onto the pad and the boarding button comes up.");
    Run("teleport MyGangsta HeliPad 0.5");
    Run("steps 2");
    Run("press heliEnterBtn");
    Run("steps 2");
    if (!Heli()) return false;
    Say("In the helicopter: the parked model is gone, the flight controls and the chase camera are on; it "
        "stands on the pad with its rotor blades sharp and dust blowing.");
    return true;
  }

  void Climb() {
    Fly(6, 25);
    Say("Climbing on the climb button, then hovering with the engine near 90 %: " + State());
  }

  // Forward with the stick pushed right: a wide right-hand turn over the north-east of the city.
  void Circuit() {
    Run("joystick 0.5 1");
    for (int i = 0; i < 4; ++i) {
      Fly(5, 25);
      Say("Flying the circuit, nose down and banked, the climb button keeping it up: " + State());
    }
    Run("joystick 0 0");
    Fly(4, 25);
  }

  // True when the helicopter is in place to come down on the wreck afterwards.
  bool FireAtTheWreck() {
    wreck_ = NearestWreck();
    GameObject* wreck = Car();
    std::string spot;
    if (!wreck) {
      Say("No traffic car lies off its rails near enough; the player holds fire.");
      return false;
    }
    if (!FiringSpot(wreck, spot)) {
      Say("No clear line to " + wreck->name + " from the air (" + CarState() + "); the player holds fire.");
      return false;
    }
    Say("Over to the wreck of " + wreck->name + ": hovering 30 m from it and facing it, the player fires the "
        "gun and both missile pods.");
    Run("teleport Helicopter " + spot);
    Fly(0.5f, Height());
    // The pushes act along the helicopter's nose: the wreck's speed that way rises in the frame a
    // shot arrives, against its wobble from frame to frame on its own.
    lineOfFire_ = Heli()->transform()->forward();
    const float wobble = Watch(0.3f);
    const float round = Watch(Travel(kBulletSecondsPerUnit), "press HeliControls/Btn_FireBullet");
    Fly(0.2f, Height());
    Run("press HeliControls/Btn_FireBullet");
    const float missile = Watch(Travel(kMissileSecondsPerUnit), "press HeliControls/Btn_FireMissile");
    Fly(1.1f, Height());
    Run("press HeliControls/Btn_FireMissile");
    Fly(1, Height());
    if (!Heli() || !Car()) return false;
    std::ostringstream push;
    push.setf(std::ios::fixed);
    push.precision(1);
    push << "The shots arrive and push the wreck along the line of fire, lightly against its 1.5 t: the first round "
         << "adds " << round * 1000 << " mm/s to its speed that way, the first missile " << missile * 1000
         << " mm/s (its blast included)";
    if (wobble < 5e-5f) push << ", where it stood still before";
    else push << ", where on its own its speed changed by at most " << wobble * 1000 << " mm/s a frame";
    push << " (" << CarState() << ").";
    Say(push.str());
    return true;
  }

  // Time a shot takes to the wreck, and a frame more for its push to act.
  float Travel(float secondsPerUnit) const {
    return Vector3::Distance(Heli()->transform()->position(), Car()->transform()->position()) * secondsPerUnit + 0.05f;
  }

  // Runs `command`, then frames for `seconds`: the largest rise of the wreck's speed along the line
  // of fire from one frame to the next.
  float Watch(float seconds, const std::string& command = "") {
    auto* body = Car()->GetComponent<Rigidbody>();
    auto along = [&] { return body ? Vector3::Dot(body->velocity(), lineOfFire_) : 0.0f; };
    if (!command.empty()) Run(command);
    float last = along(), largest = 0;
    for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f) && Car(); ++i) {
      Run("frames 1");
      largest = std::max(largest, along() - last);
      last = along();
    }
    return largest;
  }

  // The traffic car off its rails nearest the helicopter, within 150 m: destroyed ones first.
  GameObject* NearestWreck() const {
    TrafficLaneManager* m = TrafficLaneManager::Instance;
    if (!m || !Heli()) return nullptr;
    GameObject* best = nullptr;
    float bestScore = 150;
    for (const VehicleTrafficData& car : m->Cars) {
      if (!car.VehicleObj || !car.VehicleObj->activeInHierarchy() || car.IsOnRoad) continue;
      const float d = Vector3::Distance(car.VehicleObj->transform()->position(), Heli()->transform()->position());
      const float score = car.CarHandler && car.CarHandler->IsVehicleDestroyed() ? d * 0.5f : d;
      if (score < bestScore) best = car.VehicleObj.get(), bestScore = score;
    }
    return best;
  }

  // A place 20 to 30 m from the wreck and 5 m above it with nothing solid around, from where the line
  // of fire meets the wreck and the way over it is clear of everything, trigger volumes included; as
  // the teleport command's "X Y Z YAW".
  bool FiringSpot(GameObject* car, std::string& spot) {
    const Vector3 p = car->transform()->position();
    auto* body = car->GetComponent<Rigidbody>();
    for (float distance : {30.0f, 20.0f})
      for (float yaw = 0; yaw < 360; yaw += 45) {
        const Vector3 facing = Quaternion::Euler(0, yaw, 0) * Vector3::forward();
        const Vector3 at = p - facing * distance + Vector3::up() * 5.0f;
        if (Physics::CheckSphere(at, 3)) continue;
        const Vector3 aim = p + Vector3::up() * 0.8f - at;
        RaycastHit hit;
        if (!Physics::Raycast(at, aim.normalized(), hit, 40) || hit.rigidbody != body) continue;
        // The way over to the car is clear, and coming down from above it meets the car first.
        if (Physics::SphereCast(at, 2.5f, facing, hit, distance, Physics::AllLayers, QueryTriggerInteraction::Collide))
          continue;
        if (!Physics::SphereCast(p + Vector3::up() * 5.0f, 1.5f, Vector3::down(), hit, 6, Physics::AllLayers,
                                 QueryTriggerInteraction::Collide) ||
            hit.rigidbody != body)
          continue;
        std::ostringstream s;
        s << at.x << " " << at.y << " " << at.z << " " << yaw;
        spot = s.str();
        firingHeight_ = at.y;
        return true;
      }
    return false;
  }
  float Height() const { return firingHeight_; }

  // Forward at 4 m, the stick let go where the drift will carry it over the wreck (the stick tilts
  // the nose but only drag slows it), then down into it.
  bool CrashIntoTheWreck() {
    Say("The player flies on and comes down on the wreck.");
    Run("joystick 0 1");
    const float low = Car() ? Car()->transform()->position().y + 4 : 4;
    for (int i = 0; i < 200 && Heli() && DistanceToCar() > Speed() / kDrift + Speed() * kStickRelease; ++i) Fly(0.05f, low);
    Run("joystick 0 0");
    for (int i = 0; i < 200 && Heli() && Speed() > 0.3f; ++i) Fly(0.05f, low);
    if (!Descend()) {
      Say("The helicopter came down beside the wreck; the player gets out: " + State());
      Run("press HeliControls/Btn_EnterExitHeli");
      return true;
    }
    Run("steps 3");
    MyGameManager* gm = MyGameManager::Instance;
    GameObject* avatar = gm ? gm->MyGangsta.get() : nullptr;
    const bool byTheWreck = avatar && Car() && Vector3::Distance(avatar->transform()->position(), Car()->transform()->position()) < 5;
    Say(std::string(byTheWreck ? "It flew into the wreck's take-over volume" : "It flew into a trigger volume on the way") +
        " and exploded: the player is on foot where it was" +
        (avatar ? " (" + Where(avatar->transform()->position()) + ")" : "") +
        ", and the parked helicopter stands on its pad again.");
    return true;
  }

  bool LandAndLeave() {
    Run("joystick 0 0");
    if (Descend()) return true;
    Say("Landed: " + State() + "; the player gets out.");
    Run("press HeliControls/Btn_EnterExitHeli");
    return true;
  }

  // Down on the descend button until it stands on something (true when it exploded on the way).
  bool Descend() {
    Release();
    if (!Heli()) return true;
    Run("hold Btn_SpeedDownClick");
    for (int i = 0; i < 300 && Heli() && !OnGround(); ++i) Run("frames 2");
    if (!Heli()) return true;
    Run("release Btn_SpeedDownClick");
    return false;
  }
  bool OnGround() const {
    auto* flight = Heli() ? Heli()->GetComponent<HelicopterController>() : nullptr;
    return flight && flight->IsOnGround;
  }

  // Flies for `seconds` holding the height near `height` with the climb button.
  void Fly(float seconds, float height) {
    const int frames = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < frames && Heli(); i += 2) {
      const float y = Heli()->transform()->position().y;
      if (y < height - 0.5f && !climbing_) Run("hold Btn_SpeedUpClick"), climbing_ = true;
      else if (y > height + 0.5f) Release();
      Run("frames 2");
    }
  }
  void Release() {
    if (climbing_ && Heli()) Run("release Btn_SpeedUpClick");
    climbing_ = false;
  }

  GameObject* Heli() const {
    MyGameManager* gm = MyGameManager::Instance;
    return gm ? gm->CurrentHelicopter.get() : nullptr;
  }
  float Speed() const {
    auto* body = Heli() ? Heli()->GetComponent<Rigidbody>() : nullptr;
    if (!body) return 0;
    Vector3 v = body->velocity();
    v.y = 0;
    return v.magnitude();
  }
  // The wreck the helicopter fires at.
  GameObject* Car() const { return wreck_.get(); }
  float DistanceToCar() const {
    GameObject* heli = Heli();
    if (!heli || !Car()) return 0;
    Vector3 d = heli->transform()->position() - Car()->transform()->position();
    d.y = 0;
    return d.magnitude();
  }
  std::string State() const {
    GameObject* heli = Heli();
    auto* flight = heli ? heli->GetComponent<HelicopterController>() : nullptr;
    if (!flight) return "(no helicopter)";
    std::ostringstream s;
    s << Where(heli->transform()->position()) << ", engine force " << static_cast<int>(flight->EngineForce());
    return s.str();
  }
  std::string CarState() const { return Car() ? "the wreck is at " + Where(Car()->transform()->position()) : "(no wreck)"; }
  static std::string Where(Vector3 p) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << "x " << p.x << ", z " << p.z << ", " << p.y << " m up";
    return s.str();
  }

  void Run(const std::string& line) { runner_.RunLine(line); }
  void Say(const std::string& text) { say_(text + TimeAndCash(app_)); }

  App& app_;
  Runner& runner_;
  const std::function<void(const std::string&)>& say_;
  bool climbing_ = false;
  float firingHeight_ = 5;
  Ref<GameObject> wreck_;
  Vector3 lineOfFire_;
};

}  // namespace

bool HelicopterTour(App& app, Runner& runner, const std::function<void(const std::string&)>& say) {
  return HelicopterFlight(app, runner, say).Fly();
}

}  // namespace qm
