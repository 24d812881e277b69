// The game scene's the ad manager, the consent panel, the app-open advert and the ad test panel.
#include "scenes/Scenes.h"

namespace qm {

void BuildAdvertising(GameSceneContext&) {}

}  // namespace qm
