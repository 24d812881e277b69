// The tour's helicopter flight: from on foot in the city to the pad, boarding, a circuit over the
// city, a burst of fire at the parked car, and a crash into its entry volume that puts the player
// back on foot. Flown through the helicopter's own controls, as a player would.
#include "app/TourHelicopter.h"

#include <cmath>
#include <sstream>

#include "app/Runner.h"
#include "engine/physics/Rigidbody.h"
#include "game/MyGameManager.h"
#include "helicopter/HelicopterController.h"

namespace qm {

namespace {

constexpr float kDrift = 0.8f;  // the template's linear drag: a drift at v goes v / drag further

class HelicopterFlight {
 public:
  HelicopterFlight(App& app, Runner& runner, const std::function<void(const std::string&)>& say)
      : app_(app), runner_(runner), say_(say) {}

  bool Fly() {
    if (!Board()) return false;
    Climb();
    Circuit();
    if (!FireAtTheCar()) return false;
    return CrashIntoTheCar();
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

  bool FireAtTheCar() {
    Say("Back over the garage: hovering 30 m north of the parked car and facing it, the player fires the "
        "gun and both missile pods.");
    Run("teleport Helicopter 80 5 -29.6 180");
    Fly(0.5f, 5);
    Run("press HeliControls/Btn_FireBullet");
    Fly(0.2f, 5);
    Run("press HeliControls/Btn_FireBullet");
    Run("press HeliControls/Btn_FireMissile");
    Fly(1.1f, 5);
    Run("press HeliControls/Btn_FireMissile");
    Fly(1, 5);
    if (!Heli()) return false;
    Say("The shots hit the car, a light push against its weight: " + CarState());
    return true;
  }

  // Forward at 4 m, the stick let go where the drift will carry it over the car (the stick tilts the
  // nose but only drag slows it), then down into it.
  bool CrashIntoTheCar() {
    Say("The player flies on and comes down on the car.");
    Run("joystick 0 1");
    for (int i = 0; i < 200 && Heli() && DistanceToCar() > Speed() / kDrift; ++i) Fly(0.05f, 4);
    Run("joystick 0 0");
    for (int i = 0; i < 200 && Heli() && Speed() > 0.3f; ++i) Fly(0.05f, 4);
    Release();
    if (Heli()) Run("hold Btn_SpeedDownClick");
    for (int i = 0; i < 300 && Heli(); ++i) Run("frames 2");
    if (Heli()) {
      Run("release Btn_SpeedDownClick");
      Say("The helicopter came down beside the car; the player gets out: " + State());
      Run("press HeliControls/Btn_EnterExitHeli");
      return true;
    }
    Run("steps 3");
    MyGameManager* gm = MyGameManager::Instance;
    const std::string where = gm && gm->MyGangsta ? " at " + Where(gm->MyGangsta->transform()->position()) : "";
    Say("It flew into the car's entry volume and exploded: the player is on foot where it was" + where +
        ", next to the car's door, and the parked helicopter stands on its pad again.");
    return true;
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
  float DistanceToCar() const {
    MyGameManager* gm = MyGameManager::Instance;
    GameObject* heli = Heli();
    if (!gm || !heli || !gm->CurrentVehicle) return 0;
    Vector3 d = heli->transform()->position() - gm->CurrentVehicle->transform()->position();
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
  std::string CarState() const {
    MyGameManager* gm = MyGameManager::Instance;
    return gm && gm->CurrentVehicle ? "the car is at " + Where(gm->CurrentVehicle->transform()->position())
                                    : "(no car)";
  }
  static std::string Where(Vector3 p) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << "x " << p.x << ", z " << p.z << ", " << p.y << " m up";
    return s.str();
  }

  void Run(const std::string& line) { runner_.RunLine(line); }
  void Say(const std::string& text) {
    Runtime* rt = app_.runtime();
    std::ostringstream s;
    s << text << "  [game time " << static_cast<int>(rt ? rt->time().time : 0) << " s]";
    say_(s.str());
  }

  App& app_;
  Runner& runner_;
  const std::function<void(const std::string&)>& say_;
  bool climbing_ = false;
};

}  // namespace

bool HelicopterTour(App& app, Runner& runner, const std::function<void(const std::string&)>& say) {
  return HelicopterFlight(app, runner, say).Fly();
}

}  // namespace qm
