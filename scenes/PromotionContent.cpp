// The game scene's the cross-promotion manager and its banner views.
#include "scenes/Scenes.h"

namespace qm {

void BuildPromotion(GameSceneContext&) {}

}  // namespace qm
