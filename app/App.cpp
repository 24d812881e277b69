/*
 * Owns the environment and the runtime of one application and moves it through launch, frames and
 * end. The environment is made once in the constructor and survives relaunches, while each
 * Launch() builds a new runtime on it. Frame() advances that runtime and reports false when there
 * is none. Two free functions clear a profile directory and choose the default one.
 */
#include "app/App.h"

#include <cstdlib>
#include <filesystem>

#include "engine/net/WebRequest.h"
#include "engine/store/Store.h"
#include "scenes/GameSettings.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {
constexpr const char* kUserAgent = "Quellmarsh/1.0";
}

App::App(AppOptions options) : options_(std::move(options)) {
  env_ = std::make_unique<Environment>(options_.profileDir);
  env_->log.echo = options_.echoLog;
  for (auto& [k, v] : options_.settings) env_->settings.Set(k, v);
  RegisterGameSettings(env_->settings);
}

App::~App() { End(); }

void App::Launch() {
  End();
  // A start of the application reads its settings file and opens its store afresh.
  env_->LoadSettings();
  Store::CloseOf(*env_);
  runtime_ = std::make_unique<Runtime>(*env_, RuntimeOptions{options_.seed, options_.fps});
  // Set before any scene loads, so requests made by the first scene already carry it.
  runtime_->GetModule<WebRequests>().userAgent = kUserAgent;
  RegisterScenes(*runtime_);
  runtime_->LoadSceneImmediately(0);
  runtime_->RunFrame();
}

void App::End() {
  // The runtime goes first, so its teardown finishes before the store is closed. Without a runtime
  // this is a no-op, which lets Launch() and the destructor call End() freely.
  runtime_.reset();
  // A closed application holds no connection to its store.
  Store::CloseOf(*env_);
}

bool App::Frame() {
  if (!running()) return false;
  runtime_->RunFrame();
  return true;
}

void ClearProfile(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  for (auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    // The prefix test also catches companions such as "store.db-wal". Other entries in the
    // directory are kept.
    if (name.rfind("store.db", 0) == 0 || name == "settings.json" || name == "banner-cache") fs::remove_all(entry.path(), ec);
  }
}

std::string DefaultProfileDir() {
  // An empty variable counts as unset; without a usable HOME either, the path starts at the
  // current directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quellmarsh";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/quellmarsh";
}

}  // namespace qm
