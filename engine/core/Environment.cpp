#include "engine/core/Environment.h"

#include <filesystem>

#include "engine/store/Store.h"

namespace qm {

Environment::Environment(std::string profileDir) : profileDir_(std::move(profileDir)) {}

Environment::~Environment() = default;

std::string Environment::ProfilePath(const std::string& relative) const {
  if (profileDir_.empty()) return relative;
  return (std::filesystem::path(profileDir_) / relative).string();
}

Store& Environment::store() {
  if (!store_) ReopenStore();
  return *store_;
}

void Environment::CloseStore() {
  if (!profileDir_.empty()) store_.reset();
}

void Environment::ReopenStore() {
  store_.reset();
  if (profileDir_.empty()) {
    store_ = std::make_unique<Store>("", &log);
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(profileDir_, ec);
  if (ec) log.Write(LogLevel::Error, "profile: cannot create " + profileDir_ + ": " + ec.message());
  store_ = std::make_unique<Store>(ProfilePath(kStoreFile), &log);
}

void Environment::LoadSettings() { settings.LoadFile(profile(), log); }

}  // namespace qm
