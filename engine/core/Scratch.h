// Reusable lists for the copies a walk takes while callbacks may change what it walks (children
// re-parented, components added): one list per nesting level, kept with its capacity, so a warm
// walk allocates nothing.
#pragma once
#include <cstddef>
#include <deque>
#include <vector>

namespace qm {

template <class T>
class ScratchLists {
 public:
  // A list for the length of a scope, empty at the start.
  class Use {
   public:
    explicit Use(ScratchLists& s) : s_(s), list_(s.Acquire()) {}
    ~Use() {
      list_.clear();
      --s_.depth_;
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    std::vector<T>& operator*() { return list_; }
    std::vector<T>* operator->() { return &list_; }

   private:
    ScratchLists& s_;
    std::vector<T>& list_;
  };

 private:
  std::vector<T>& Acquire() {
    if (depth_ == lists_.size()) lists_.emplace_back();  // a deque keeps the lists in use where they are
    return lists_[depth_++];
  }
  std::deque<std::vector<T>> lists_;
  size_t depth_ = 0;
};

}  // namespace qm
