#include "engine/core/Environment.h"

#include <filesystem>

namespace qm {

Environment::Environment(std::string profileDir) : profileDir_(std::move(profileDir)) {
  if (!profileDir_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(profileDir_, ec);
    if (ec) log.Write(LogLevel::Error, "profile: cannot create " + profileDir_ + ": " + ec.message());
    settings.LoadFile(ProfilePath("settings.json"), log);
  }
}

Environment::~Environment() {
  while (!services_.empty()) services_.pop_back();
}

std::string Environment::ProfilePath(const std::string& relative) const {
  if (profileDir_.empty()) return relative;
  return (std::filesystem::path(profileDir_) / relative).string();
}

}  // namespace qm
