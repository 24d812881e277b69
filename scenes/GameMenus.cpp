// The game scene's panels, labels, controls and catalogues.
#include "scenes/Scenes.h"

namespace qm {

void BuildMenus(GameSceneContext&) {}

}  // namespace qm
