// The platform journal: one line for every effect the game has outside its own objects
// (scene loads, quitting, links, sounds, adverts, web requests, file deletions).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace qm {

class Journal {
 public:
  void Write(std::string line);
  const std::vector<std::string>& lines() const { return lines_; }
  void Clear() { lines_.clear(); }
  std::function<void(const std::string&)> listener;  // optional, e.g. the tour's timeline

 private:
  std::vector<std::string> lines_;
};

// Formats a volume or other small decimal the way journal lines write them: up to three decimals,
// trailing zeros dropped ("0.8", "1").
std::string JournalNumber(double v);

}  // namespace qm
