// The game scene's streets, buildings, trigger volumes, showrooms and the traffic lanes.
#include "scenes/Scenes.h"

namespace qm {

void BuildCity(GameSceneContext&) {}

}  // namespace qm
