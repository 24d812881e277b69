// Give-way at an intersection: which of its lanes cross or merge into each other, and which are
// taken by a car now. A car enters an intersection lane only while no lane crossing it is taken.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/packages/LaneNetwork.h"

namespace qm {

class TrafficJunction {
 public:
  static constexpr int kMaxLanes = 32;
  static constexpr float kClearance = 3.0f;  // lanes whose curves come nearer than this cross

  void Build(const LaneNetwork::Road& road);
  void Clear() { taken_ = 0; }
  // Forget which lanes are taken; the frame marks them again.
  void BeginFrame() { taken_ = 0; }
  void Take(int lane) {
    if (lane >= 0 && lane < kMaxLanes) taken_ |= 1u << lane;
  }
  // Whether a car may enter `lane` now. `waitForClear` asks for the whole intersection to be free.
  bool MayEnter(int lane, bool waitForClear) const {
    if (lane < 0 || lane >= static_cast<int>(conflicts_.size())) return true;
    return waitForClear ? taken_ == 0 : (taken_ & conflicts_[static_cast<size_t>(lane)]) == 0;
  }
  uint32_t conflicts(int lane) const { return conflicts_[static_cast<size_t>(lane)]; }
  // The lanes that leave from where `lane` does (itself included): a car entering one of them
  // keeps its distance from the cars that just entered the others.
  uint32_t siblings(int lane) const {
    return lane >= 0 && lane < static_cast<int>(siblings_.size()) ? siblings_[static_cast<size_t>(lane)] : 0;
  }
  uint32_t taken() const { return taken_; }

 private:
  std::vector<uint32_t> conflicts_;  // per lane: the lanes it must give way to
  std::vector<uint32_t> siblings_;
  uint32_t taken_ = 0;
};

}  // namespace qm
