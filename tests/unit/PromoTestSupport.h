// Shared helpers of the web-request and cross-promotion tests: a temporary profile directory, frames
// run until something holds, small file helpers.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "engine/core/Runtime.h"
#include "scenes/GameSettings.h"

namespace qm::test {

struct TempDir {
  std::string path;
  TempDir() {
    char pattern[] = "/tmp/qm-promo-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& rel) const { return path + "/" + rel; }
};

// Runs frames until `done` holds and nothing is in flight, for at most `seconds` of wall time.
inline bool RunUntil(Runtime& rt, const std::function<bool()>& done, double seconds = 10) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done() && !rt.Busy()) return true;
    rt.RunFrame();
  }
  return done() && !rt.Busy();
}

// Runs frames until nothing is in flight and a few more frames keep it so (waiting sequences finish
// their steps), for at most `seconds` of wall time.
inline bool Settle(Runtime& rt, double seconds = 10) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int quiet = 0;
  while (quiet < 3 && std::chrono::steady_clock::now() < until) {
    rt.RunFrame();
    quiet = rt.Busy() ? 0 : quiet + 1;
  }
  return quiet >= 3;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A real PNG of the bundled sample banners.
inline std::string SamplePng(const std::string& game = "harborrun") {
  return ReadFile(GameAssetsDir() + "/promo/banner_" + game + ".png");
}

inline int CountLines(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (auto& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

}  // namespace qm::test
