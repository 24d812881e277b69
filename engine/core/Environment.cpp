/*
 * Builds paths under the profile directory and tears down the services kept for the host.
 */
#include "engine/core/Environment.h"

#include <filesystem>

namespace qm {

Environment::Environment(std::string profileDir) : profileDir_(std::move(profileDir)) {}

// A vector does not promise the order in which it destroys its elements; popping from the back
// makes the last created service go first.
Environment::~Environment() {
  while (!services_.empty()) services_.pop_back();
}

std::string Environment::ProfilePath(const std::string& relative) const {
  if (profileDir_.empty()) return relative;
  return (std::filesystem::path(profileDir_) / relative).string();
}

void Environment::LoadSettings() { settings.LoadFile(profile(), log); }

}  // namespace qm
