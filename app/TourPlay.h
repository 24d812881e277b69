// The tour's part in the city: from the garage's Play into the streets and back out of the sea.
#pragma once
#include <functional>
#include <string>

namespace qm {

class App;
class GameObject;
class Runner;

// Plays the game from the main menu: a walk to the car, a drive through two junctions, a take-over of
// a traffic car, a mission accepted and won, a fall into the sea and the respawn, a traffic car
// rammed and followed back to its lane, the store, a mission fought out with the pistol and won by
// the kill, a traffic car by the heliport shot until it explodes, then the helicopter flight, which
// fires at that wreck.
// `say` narrates a step. Returns false when a step could not be played.
bool PlayTour(App& app, Runner& runner, const std::function<void(const std::string&)>& say);

// The first object of that name not being destroyed, active or not; null when there is none.
GameObject* FindObject(App& app, const std::string& name);

// What every line of the tour's narration ends with: "  [game time N s, cash N]".
std::string TimeAndCash(App& app);

}  // namespace qm
