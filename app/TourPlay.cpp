/*
 * Plays the city part of the tour by sending text commands to the runner and reading the game's
 * objects between them to decide what to do next. The scenes run in a fixed order, because each
 * starts from where the last one left the player: in a car, on foot, or armed. Only the first
 * drive and the closing helicopter flight decide the result; the other scenes narrate a miss and
 * carry on. Driving is a feedback loop that measures heading and speed, sets the axes and runs
 * three frames. Objects are found by name through FindObject, which the traffic scenes share along
 * with TimeAndCash.
 */
#include "app/TourPlay.h"

#include <cmath>
#include <sstream>

#include "app/App.h"
#include "app/Runner.h"
#include "app/TourHelicopter.h"
#include "app/TourTraffic.h"
#include "engine/packages/Health.h"
#include "engine/physics/Rigidbody.h"
#include "engine/store/Store.h"
#include "game/MyGameManager.h"

namespace qm {

namespace {

// Holds only references, so the app, the runner and the narration callback must outlive it.
class CityTour {
 public:
  CityTour(App& app, Runner& runner, const std::function<void(const std::string&)>& say)
      : app_(app), runner_(runner), say_(say) {}

  // The two traffic scenes also return a bool, which is dropped here: finding no car to ram or
  // shoot does not end the tour.
  bool Play() {
    Begin();
    WalkToTheCar();
    if (!DriveThroughTwoJunctions()) return false;
    TakeOverATrafficCar();
    AcceptAndWinAMission();
    FallIntoTheSea();
    RamATrafficCar(app_, runner_, say_);
    VisitTheStore();
    FightAMission();
    GoToTheHeliport();
    ShootATrafficCar(app_, runner_, say_);
    return HelicopterTour(app_, runner_, say_);
  }

 private:
  void Begin() {
    // The tour plays the first mission of the ladder, whatever an earlier run left.
    Store::Of(app_.env()).SetInt("MissionToPlay", 0);
    Say("In the garage the player selects the Street Cruiser and presses Play: the loading screen "
        "covers the city for 3.4 s.");
    // The loop below relies on Btn_Next bringing car 0 round, whichever car was current when the
    // garage opened.
    Run("press Btn_MainMenuToGarage");
    while (Game() && Game()->CurrentDummyCarNo != 0) Run("press Btn_Next");
    Run("press SelectCarBtn");
    Run("press Btn_Play");
    // Just longer than the 3.4 s loading screen, so the next line is narrated with the city in
    // view.
    Run("wait 3.5");
    Say("On foot beside the parked Street Cruiser; 100 traffic cars were asked for. An interstitial "
        "advert shows behind its cover and the player closes it.");
    Run("wait 2.1");
    Run("adnet close");
    Run("frames 2");
  }

  void WalkToTheCar() {
    Say("The player turns towards the car and walks to its door; the enter button comes up.");
    Run("axis Horizontal 1");
    Run("wait 0.6");
    Run("axis Horizontal 0");
    Run("axis Vertical 0.5");
    // Looks for the button every 5 frames, for 200 frames at most. The walk ends as soon as it
    // shows, which keeps the player from going past the door.
    for (int i = 0; i < 40 && !Shown("EnterVehicleBtn"); ++i) Run("frames 5");
    Run("axis Vertical 0");
    Run("press EnterVehicleBtn");
  }

  bool DriveThroughTwoJunctions() {
    Say("He drives out of the forecourt, turns west and crosses two junctions.");
    // Each pair is world x and z, with a speed in m/s. A leg that fails ends the whole tour, since
    // the scenes after it need the car out on the street.
    if (!DriveTo({80, -44}, 8) || !DriveTo({70, -41.75f}, 10)) return false;
    if (!DriveTo({40, -41.75f}, 14)) return false;
    Say("Through the first junction, at x 40.");
    if (!DriveTo({-40, -41.75f}, 14)) return false;
    Say("Through the second junction, at x -40.");
    Stop();
    return true;
  }

  void TakeOverATrafficCar() {
    GameObject* car = NearestTrafficCar();
    if (!car) {
      Say("No traffic car is out on the streets yet, so there is none to take over.");
      return;
    }
    Say("He gets out and walks up to " + car->name + "; the take-over button shows.");
    Run("press CarControlPanel/Btn_EnterExit");
    // Minus the car's right vector is its left side: for a car facing +z the player lands 2.2 m
    // towards -x.
    const Vector3 at = car->transform()->position() - car->transform()->right() * 2.2f;
    std::ostringstream teleport;
    teleport << "teleport MyGangsta " << at.x << " " << at.y << " " << at.z;
    Run(teleport.str());
    Run("steps 2");
    // The car keeps moving while the player is placed, so the button is checked before it is
    // pressed. Without it the player has no take-over, and the mission looks for whatever
    // PlayerVehicle exists.
    if (!Shown("Enter1stTimeBtn")) {
      Say("The traffic car drove off before he reached it.");
      return;
    }
    Run("press Enter1stTimeBtn");
    Say("His own car is gone; he sits in a drivable copy of the traffic car.");
  }

  void AcceptAndWinAMission() {
    Say("The phone rings 30 s after play began: a job by the docks.");
    // Forty waits of a second outlast the 30 s before the call, and the loop ends early once the
    // panel is up.
    for (int i = 0; i < 40 && !Shown("MissionAssignPanel"); ++i) Run("wait 1");
    Run("press Btn_Accept");
    Say("Accepted; he drives south to the end point on the slipway.");
    GameObject* vehicle = Find("PlayerVehicle");
    // Without a vehicle this is the origin. The drives below then return at once and Steer does
    // nothing, so the scene runs through without moving anything.
    const Vector3 p = vehicle ? vehicle->transform()->position() : Vector3{};
    // North of z -38 the car first goes straight to the east-west road at its own x: from (-50,
    // -30) it heads for (-50, -41.75) before turning towards the southbound lane.
    if (p.z > -38) DriveTo({p.x, -41.75f}, 10);
    // Southbound, in the left-hand lane of the street at x -40, a little slower than the traffic so
    // as not to run into the cars ahead.
    DriveTo({-38.25f, -60}, 10);
    DriveTo({-38.25f, -118}, 10);
    // The aim point lies beyond the last leg's end at z -118, so the car keeps rolling until the
    // mission's own flag drops. The limit is 200 rounds of 3 frames, and the axes stay as last set
    // until the next scene clears them.
    for (int i = 0; i < 200 && Game() && Game()->MissionContinueCheck; ++i) Steer({-38.25f, -160}, 8);
    Say("Job complete: 100 coins, an interstitial, and the result panel 2 s later; the engine stops.");
  }

  void FallIntoTheSea() {
    Say("The car rolls on down the slipway into the sea: the screen goes black and the car stands on "
        "the nearest respawn point.");
    Run("axis Vertical 0");
    Run("axis Horizontal 0");
    // With both axes at zero the car coasts; the black screen is awaited for at most 400 frames.
    for (int i = 0; i < 80 && !Shown("BlackScreen"); ++i) Run("frames 5");
    Run("wait 2.6");
    Run("adnet close");
    Run("frames 2");
    // Looked up only after the wait, so the position told is the one after the respawn.
    if (GameObject* car = Find("PlayerVehicle")) {
      const Vector3 p = car->transform()->position();
      std::ostringstream where;
      where << "The car is back on the quay road at (" << static_cast<int>(std::round(p.x)) << ", "
            << static_cast<int>(std::round(p.z)) << "), the respawn point nearest to where it sank.";
      Say(where.str());
    }
    Run("press Btn_ContinueAfterMission");
    Say("He continues: the engine runs again and the next call comes in 30 s.");
  }

  void VisitTheStore() {
    Say("Out of the car, he opens the weapon store from the play panel and takes the Colt Python.");
    Run("wait 1");
    // Bikes and cars have separate control panels, each with its own exit button. On foot neither
    // is pressed.
    if (Game() && Game()->isPlayerInVehicle)
      Run(Game()->BikeIsCurrentVehicle ? "press BikeControlPanel/Btn_EnterExit" : "press CarControlPanel/Btn_EnterExit");
    Run("press GamePlayPanel/Btn_OpenStore");
    Run("press Btn_OnclickWeaponbtn_2");
    Run("press SelectWeaponBtn");
    Say("In the store he watches a rewarded video for 100 coins.");
    Run("settle");
    Run("press VideoAdBtnStore");
    Run("frames 1");
    // The rewarded video is finished, where the interstitials elsewhere are closed; the narrated
    // 100 coins are for watching it.
    Run("adnet finish");
    Run("frames 2");
    Run("settle");
    Run("press StorePanel/Btn_CloseStore");
    Say("Back in the street with the pistol in his hand.");
  }

  // Mission 1: a guard who walks its route and shoots at every stop, and a chaser. The pistol's
  // kill of the guard reaches the mission's target of one kill.
  void FightAMission() {
    Say("The next call: two watchers of the warehouse on the north ring, a guard and a runner.");
    for (int i = 0; i < 70 && !Shown("MissionAssignPanel"); ++i) Run("wait 1");
    // Leaves only this scene: the method returns nothing, so Play goes on to the heliport.
    if (!Shown("MissionAssignPanel")) return Say("No call came.");
    Run("press Btn_Accept");
    GameObject* guard = Enemy("Enemy1");
    if (!guard) return Say("The mission has no guard.");
    Say("A taxi drops him on the north ring, a few steps from the guard, who sees him and walks its "
        "route with its laser on; the runner comes at him.");
    Run("teleport MyGangsta -84 0.15 132 180");
    Run("wait 5.5");
    if (!Enemy("Enemy2")) Say("The runner came within 10 m and was gone 2 s later.");
    Say("At the first waypoint the guard stops, turns to him, aims and fires.");
    // Waits up to 20 s for the first hit, taken as health below 100. A missing avatar reads as 0
    // and also ends the wait.
    for (int i = 0; i < 40 && PlayerHealth() >= 100; ++i) Run("wait 0.5");
    Say("Hit: his health is down to " + std::to_string(static_cast<int>(PlayerHealth())) + ".");
    Say("He turns to the guard and answers with the pistol.");
    // At most 20 shots, half a second apart. The guard is looked up before each one, because the
    // last shot may have destroyed it, and the avatar is turned again because the guard may have
    // moved.
    for (int i = 0; i < 20 && Game() && Game()->MissionContinueCheck; ++i) {
      if (!(guard = Enemy("Enemy1"))) break;
      FaceTheAvatarTo(guard->transform()->position());
      Run("call MyGangsta:WeaponManager.Fire");
      Run("wait 0.5");
    }
    Say("The guard is down: the kill wins the job. 100 coins; the result panel comes 2 s later.");
    // Just past the 2 s after which the result panel comes, so that its continue button can be
    // pressed below.
    Run("wait 2.1");
    Run("adnet close");
    Run("frames 2");
    Run("press Btn_ContinueAfterMission");
  }

  // On the sidewalk of the street south of the heliport, where the traffic passes.
  void GoToTheHeliport() {
    Say("A taxi takes him to the heliport; he gets out on the street beside it.");
    Run("teleport MyGangsta 80 0.15 48.5 180");
    Run("wait 1");
  }

  // Searches only under Mission1, so an enemy of the same name in another mission is not picked
  // up. One already marked for destruction counts as gone.
  GameObject* Enemy(const std::string& name) const {
    GameObject* mission = Find("Mission1");
    GameObject* e = mission ? mission->FindDescendant(name) : nullptr;
    return e && !e->IsDestroyRequested() ? e : nullptr;
  }
  float PlayerHealth() const {
    GameObject* avatar = Find("MyGangsta");
    const auto* h = avatar ? avatar->GetComponent<qm::Health>() : nullptr;
    return h ? h->CurrentHealth : 0;
  }
  void FaceTheAvatarTo(Vector3 target) {
    GameObject* avatar = Find("MyGangsta");
    if (!avatar) return;
    const Vector3 at = avatar->transform()->position();
    // Yaw is measured from +z towards +x, hence x before z: a target 3 m along both axes gives 45
    // degrees. Teleporting to the same spot with a new yaw only turns the avatar.
    const float yaw = std::atan2(target.x - at.x, target.z - at.z) * Mathf::Rad2Deg;
    std::ostringstream teleport;
    teleport << "teleport MyGangsta " << at.x << " " << at.y << " " << at.z << " " << yaw;
    Run(teleport.str());
  }

  // ---- driving: steer at a point and hold a speed, one command every few frames

  bool DriveTo(Vector2 target, float speed) {
    // At most 400 rounds of 3 frames. A vehicle that vanishes or never arrives gives false.
    for (int i = 0; i < 400; ++i) {
      GameObject* car = Find("PlayerVehicle");
      if (!car) return false;
      const Vector3 p = car->transform()->position();
      // The target's y holds a world z. Arriving within 4 m leaves the axes as they are, so
      // consecutive legs join without a stop.
      if (Vector2(target.x - p.x, target.y - p.z).magnitude() < 4) return true;
      Steer(target, speed);
    }
    return false;
  }

  // One round of control: compares heading and speed with what is wanted, sets both axes and lets
  // three frames pass. Callers repeat it, as a single call corrects only part of the error.
  void Steer(Vector2 target, float speed) {
    GameObject* car = Find("PlayerVehicle");
    if (!car) return;
    const Transform* t = car->transform();
    const Vector3 to = Vector3(target.x, 0, target.y) - Vector3(t->position().x, 0, t->position().z);
    Vector3 ahead = t->forward();
    ahead.y = 0;
    const float angle = Vector3::SignedAngle(ahead, to, Vector3::up());
    const auto* body = car->GetComponent<Rigidbody>();
    // Speed along the nose, negative when rolling backwards, so sideways sliding does not count.
    const float now = body ? Vector3::Dot(body->velocity(), t->forward()) : 0;
    // Full lock from 25 degrees off course, proportional below that: 10 degrees to the right gives
    // 0.4.
    Axis("Horizontal", Mathf::Clamp(angle / 25.0f, -1.0f, 1.0f));
    // Full throttle when 3 m/s or more too slow: wanting 14 at 12.5 gives 0.5. Going too fast
    // turns it negative, which slows the car.
    Axis("Vertical", Mathf::Clamp((speed - now) / 3.0f, -1.0f, 1.0f));
    Run("frames 3");
  }

  void Stop() {
    Axis("Horizontal", 0);
    Axis("Vertical", -1);
    Run("wait 1.5");
    Axis("Vertical", 0);
  }

  void Axis(const char* name, float v) {
    std::ostringstream line;
    line << "axis " << name << " " << v;
    Run(line.str());
  }

  // ---- looking at the world

  GameObject* Find(const std::string& name) const { return FindObject(app_, name); }
  // FindObject also returns inactive objects, so existing is not enough: the object and its
  // parents must be active.
  bool Shown(const std::string& name) const {
    GameObject* go = Find(name);
    return go && go->activeInHierarchy();
  }
  GameObject* NearestTrafficCar() const {
    GameObject* player = Find("PlayerVehicle");
    if (!player) return nullptr;
    GameObject* best = nullptr;
    float bestDistance = 60;
    for (auto& go : app_.runtime()->objects()) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (go->name.rfind("TrafficCar", 0) != 0 || !go->activeInHierarchy() || go->IsDestroyRequested()) continue;
      const float d = Vector3::Distance(go->transform()->position(), player->transform()->position());
      if (d < bestDistance) best = go.get(), bestDistance = d;
    }
    return best;
  }
  static MyGameManager* Game() { return MyGameManager::Instance; }

  void Run(const std::string& line) { runner_.RunLine(line); }
  void Say(const std::string& text) { say_(text + TimeAndCash(app_)); }

  App& app_;
  Runner& runner_;
  const std::function<void(const std::string&)>& say_;
};

}  // namespace

// Skipping objects marked for destruction lets a replacement of the same name be found while the
// old one is still listed.
GameObject* FindObject(App& app, const std::string& name) {
  for (auto& go : app.runtime()->objects())
    if (go->name == name && !go->IsDestroyRequested()) return go.get();
  return nullptr;
}

std::string TimeAndCash(App& app) {
  Runtime* rt = app.runtime();
  std::ostringstream s;
  // Whole seconds, cut off rather than rounded: 47.9 shows as 47. Without a runtime the time is 0,
  // and 10 is the cash shown when no Coins value is stored.
  s << "  [game time " << static_cast<int>(rt ? rt->time().time : 0) << " s, cash "
    << Store::Of(app.env()).GetInt("Coins", 10) << "]";
  return s.str();
}

bool PlayTour(App& app, Runner& runner, const std::function<void(const std::string&)>& say) {
  return CityTour(app, runner, say).Play();
}

}  // namespace qm
