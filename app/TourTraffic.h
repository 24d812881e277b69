// The tour's traffic scenes, played from the city during play.
#pragma once
#include <functional>
#include <string>

namespace qm {

class App;
class Runner;

// From the player's car: rams the nearest traffic car from behind and follows it while it drives
// back to its lane. False when there was no car to ram.
bool RamATrafficCar(App& app, Runner& runner, const std::function<void(const std::string&)>& say);
// On foot: shoots the nearest traffic car until it explodes. False when there was none.
bool ShootATrafficCar(App& app, Runner& runner, const std::function<void(const std::string&)>& say);

}  // namespace qm
