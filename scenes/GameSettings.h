// The game's deployment settings: the built-in value of every key the game reads (store and
// privacy pages, the maker's name, the cross-promotion feeds, the ad units, the ad test switch),
// and the folder of the assets the game ships.
#pragma once
#include <string>

namespace qm {

class Settings;

// Registers the game's defaults under whatever the settings file and the overrides already give.
// The application does so at start; scene pieces that read settings while they build do it too, so
// a scene built without the application (tests, benchmarks) reads the same values.
void RegisterGameSettings(Settings& settings);

// Where the bundled assets lie (the sample feeds and their banner images).
std::string GameAssetsDir();

}  // namespace qm
