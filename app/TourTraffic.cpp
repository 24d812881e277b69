// The tour's traffic scenes: a traffic car rammed and followed back to its lane, another shot until
// it explodes. The commands are the scenario runner's; the narration reads the cars' state.
#include "app/TourTraffic.h"

#include <cmath>
#include <sstream>

#include "app/App.h"
#include "app/Runner.h"
#include "app/TourPlay.h"
#include "engine/packages/TrafficLaneManager.h"
#include "traffic/AICarHandler.h"

namespace qm {

namespace {

// Plays one traffic scene per call on a single car, known by its index in the lane manager's list.
// Car, Record and Handler look that index up without checks, so it must come from
// NearestCarOnItsRails and not be -1.
class TrafficTour {
 public:
  TrafficTour(App& app, Runner& runner, const std::function<void(const std::string&)>& say)
      : app_(app), runner_(runner), say_(say) {}

  // False only when no car qualifies; a ram that misses is narrated and still counts as played.
  bool Ram() {
    GameObject* player = Find("PlayerVehicle");
    int id = NearestCarOnItsRails(player);
    if (id < 0) return Say("No traffic car is near enough to ram."), false;
    GameObject* car = Car(id);
    const Transform* t = car->transform();
    // Ten metres behind it on its lane, facing the way it goes, and fast.
    const Vector3 behind = t->position() - t->forward() * 10 + Vector3(0, 0.6f, 0);
    // Only the yaw is taken over, so the player's car is set down level even where the lane
    // slopes.
    const float yaw = t->eulerAngles().y;
    // A velocity in world axes along the traffic car's heading: for a car facing +x it is (26, 0,
    // 0).
    const Vector3 push = t->forward() * 26;
    Say(car->name + " drives along its lane; the player comes up behind it at 26 m/s and rams it.");
    std::ostringstream line;
    line << "teleport PlayerVehicle " << behind.x << " " << behind.y << " " << behind.z << " " << yaw;
    Run(line.str());
    // Empties the stream; otherwise the velocity command would be appended to the teleport
    // command.
    line.str("");
    line << "set PlayerVehicle:Rigidbody.velocity " << push.x << "," << push.y << "," << push.z;
    Run(line.str());
    // The hit shows in the record, not in a collision report: the loop ends once the car is off
    // its rails, or after 60 rounds.
    for (int i = 0; i < 60 && Record(id).IsOnRoad; ++i) Run("steps 1");
    if (Record(id).IsOnRoad) return Say("The ram missed: " + car->name + " is still on its lane."), true;
    Say(Status(id, "knocked off its rails"));
    // Brakes the player's car after the hit, then lets go of the pedal so that it does not stay
    // held into the next scene.
    Run("axis Vertical -1");
    Run("wait 1.5");
    Run("axis Vertical 0");
    Say("Two seconds after the hit it starts building its route back to its lane over the navigation mesh.");
    // Up to five reports 1.5 s apart, stopping at the first that finds the car back on its lane.
    // If it is still driving after 7.5 s the scene ends all the same.
    for (int k = 0; k < 5; ++k) {
      Run("wait 1.5");
      Say(Status(id, Record(id).IsOnRoad ? "back on its rails" : "driving back"));
      if (Record(id).IsOnRoad) break;
    }
    return true;
  }

  // With the pistol, facing the car at every shot while it is knocked off its rails and sets off
  // back to its lane, until it explodes.
  bool Shoot() {
    // A missing avatar gives -1 here too, which is why the distance and aiming helpers can use it
    // unchecked.
    int id = NearestCarOnItsRails(Find("MyGangsta"));
    if (id < 0) return Say("No traffic car is near enough to shoot at."), false;
    const std::string name = Car(id)->name;
    Say("He opens fire on " + name + " with the pistol: 34 points of damage a shot.");
    AICarHandler* ai = Handler(id);
    // Each flag lets its line be said once, although its condition stays true over many shots.
    bool smoking = false, burning = false, chased = false;
    for (int shot = 0; shot < 16 && !ai->IsDestroyed; ++shot) {
      if (DistanceTo(id) > 40 && !chased) Say(name + " drives off; he runs after it."), chased = true;
      // Repeated whenever the car gets beyond 40 m, while the chase is narrated only the first
      // time.
      if (DistanceTo(id) > 40) CloseIn(id);
      Aim(id);
      Run("call MyGangsta:WeaponManager.Fire");
      Run("wait 0.5");
      if (ai->SmokeParticles && !smoking) Say(Status(id, "hit and smoking")), smoking = true;
      if (ai->FireParticles && !burning) Say(Status(id, "burning")), burning = true;
    }
    // A burning car can still explode after the last shot, so up to 12 s more are allowed before
    // the outcome is told.
    for (int i = 0; i < 24 && !ai->IsDestroyed; ++i) Run("wait 0.5");
    Say(ai->IsDestroyed ? Status(id, "exploded: the tyres fly off and the body is burnt black; the wreck stays where it is")
                        : Status(id, "still burning"));
    return true;
  }

 private:
  float DistanceTo(int id) const {
    return Vector3::Distance(Car(id)->transform()->position(), Find("MyGangsta")->transform()->position());
  }
  // 15 m from the car, on the line from the avatar to it.
  void CloseIn(int id) {
    const Vector3 car = Car(id)->transform()->position(), avatar = Find("MyGangsta")->transform()->position();
    // The unit vector points from the car back to the avatar: with the car at x 0 and the avatar
    // at x 45, he lands at x 15, on the side he came from. His own height is kept, so a car on a
    // slope does not lift or sink him.
    const Vector3 at = car + (avatar - car).normalized() * 15;
    std::ostringstream line;
    line << "teleport MyGangsta " << at.x << " " << avatar.y << " " << at.z;
    Run(line.str());
  }
  // Turns the avatar towards the car.
  void Aim(int id) {
    const Vector3 car = Car(id)->transform()->position(), avatar = Find("MyGangsta")->transform()->position();
    std::ostringstream line;
    // Same place, new yaw, with 0 along +z and 90 along +x. The pitch is left alone.
    line << "teleport MyGangsta " << avatar.x << " " << avatar.y << " " << avatar.z << " "
         << std::atan2(car.x - avatar.x, car.z - avatar.z) * Mathf::Rad2Deg;
    Run(line.str());
  }

  int NearestCarOnItsRails(GameObject* from) const {
    TrafficLaneManager* m = TrafficLaneManager::Instance;
    if (!m || !from) return -1;
    int best = -1;
    float bestDistance = 80;
    for (size_t id = 0; id < m->Cars.size(); ++id) {
      const VehicleTrafficData& car = m->Cars[id];
      if (!car.VehicleObj || !car.VehicleObj->activeInHierarchy() || !car.IsOnRoad) continue;
      const float d = Vector3::Distance(car.VehicleObj->transform()->position(), from->transform()->position());
      // Takes cars more than 12 m and less than 80 m away, and each match narrows the upper limit.
      // One at 8 m is passed over for one at 30 m.
      if (d < bestDistance && d > 12) best = static_cast<int>(id), bestDistance = d;
    }
    return best;
  }
  GameObject* Car(int id) const { return TrafficLaneManager::Instance->Cars[static_cast<size_t>(id)].VehicleObj.get(); }
  // A reference to the manager's own entry, so each call sees the current state; the loops above
  // depend on that to notice a car leaving or regaining its lane.
  const VehicleTrafficData& Record(int id) const { return TrafficLaneManager::Instance->Cars[static_cast<size_t>(id)]; }
  AICarHandler* Handler(int id) const { return Car(id)->GetComponent<AICarHandler>(); }

  std::string Status(int id, const std::string& what) const {
    AICarHandler* ai = Handler(id);
    const Vector3 p = Car(id)->transform()->position(), target = Record(id).LastTargetPosition;
    std::ostringstream s;
    // Health is rounded to two decimals, so 33.333 shows as 33.33; positions and distances go to
    // whole metres.
    s << Car(id)->name << " " << what << ": health " << std::round(ai->VehicleHealth * 100) / 100 << ", at ("
      << std::round(p.x) << ", " << std::round(p.z) << "), " << std::round(Vector3::Distance(p, target))
      << " m from its place on the lane";
    // The route is told only while the car is off its rails and has a path, so a car just hit, or
    // one back on its lane, gets the short form.
    if (!Record(id).IsOnRoad && ai->PathData.HasPathGenerated)
      s << ", route of " << ai->PathData.GeneratedPath.size() << " waypoints, " << std::round(ai->Inputs.Speed) << " mph";
    return s.str();
  }

  GameObject* Find(const std::string& name) const { return FindObject(app_, name); }
  void Run(const std::string& line) { runner_.RunLine(line); }
  void Say(const std::string& text) const { say_(text + TimeAndCash(app_)); }

  App& app_;
  Runner& runner_;
  const std::function<void(const std::string&)>& say_;
};

}  // namespace

bool RamATrafficCar(App& app, Runner& runner, const std::function<void(const std::string&)>& say) {
  return TrafficTour(app, runner, say).Ram();
}

// True once a car was found to shoot at, whether or not it exploded.
bool ShootATrafficCar(App& app, Runner& runner, const std::function<void(const std::string&)>& say) {
  return TrafficTour(app, runner, say).Shoot();
}

}  // namespace qm
