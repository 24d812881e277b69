// The scenario runner's `adnet` commands.
#include "app/RunnerExtensions.h"

namespace qm {

bool AdnetCommand(App&, const std::vector<std::string>&, std::string& error) {
  error = "adnet: the simulated ad network is not built yet";
  return false;
}

}  // namespace qm
