// The scenario runner's `snapshot` command.
#include "app/RunnerExtensions.h"

namespace qm {

bool SnapshotCommand(App&, const std::string&, std::string& error) {
  error = "snapshot: the city and its physics are not built yet";
  return false;
}

}  // namespace qm
