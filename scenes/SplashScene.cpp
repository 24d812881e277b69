// Scene 0: the splash with its rating panel.
#include "scenes/Scenes.h"

namespace qm {

void BuildSplashScene(Runtime&) {}

}  // namespace qm
