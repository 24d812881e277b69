// The tour's helicopter flight, played from on foot in the city during play.
#pragma once
#include <functional>
#include <string>

namespace qm {

class App;
class Runner;

// Boards the helicopter at its pad, flies a circuit, fires at the nearest traffic car off its rails
// (a wreck) and crashes into it; false when the flight could not be played.
bool HelicopterTour(App& app, Runner& runner, const std::function<void(const std::string&)>& say);

}  // namespace qm
