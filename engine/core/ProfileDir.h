// Paths inside the profile directory, resolved one folder at a time from the directory itself and
// never through a symbolic link: no file operation reaches outside the profile, whether by "..", an
// absolute part, or a link anywhere along the way (a linked sub-folder included). The profile
// directory itself may be a link; nothing inside it is followed.
#pragma once
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace qm {

// The calendar clock the game reads dates from (file times, the cache sweep).
using CalendarTime = std::chrono::system_clock::time_point;

// A file descriptor, closed when it goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.Release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) Reset(o.Release());
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

class ProfileDir {
 public:
  explicit ProfileDir(std::string root) : root_(std::move(root)) {}
  const std::string& root() const { return root_; }
  // False when the profile lives in memory only: nothing exists and nothing can be written.
  bool available() const { return !root_.empty(); }

  // Whether `relative` may name something inside the profile: not empty, not absolute, no empty,
  // "." or ".." parts, no NUL byte.
  static bool IsConfined(std::string_view relative);
  // The absolute path of `relative`, or "" when it is refused (it leaves the profile, or a link or a
  // file stands where a folder of the path should be).
  std::string AbsolutePath(const std::string& relative) const;
  // A regular file is there (a link to one does not count).
  bool IsFile(const std::string& relative) const;
  // Anything is there: a file, a folder, a link, a pipe...
  bool Exists(const std::string& relative) const;

  // Reads a regular file of at most `maxBytes`. Anything else (a link, a folder, a pipe, a device, a
  // longer file) is refused with `error` set, without waiting on it.
  bool ReadFile(const std::string& relative, size_t maxBytes, std::string& out, std::string& error) const;
  // Writes through a temporary file beside the target (missing folders made), renamed over it, so a
  // reader never sees half a file and a link at the target is replaced, not followed.
  bool WriteFile(const std::string& relative, std::span<const unsigned char> bytes, std::string& error) const;
  // Deletes a regular file; false when there is none.
  bool RemoveFile(const std::string& relative) const;
  bool SetLastWriteTime(const std::string& relative, CalendarTime when, std::string& error) const;
  std::optional<CalendarTime> GetLastWriteTime(const std::string& relative) const;
  // The regular files directly in a folder (not below it), as relative paths, sorted.
  std::vector<std::string> ListFiles(const std::string& relativeDir) const;

  // WriteFile's temporary files are named "." + the target's name + ".tmp"; one that outlives its
  // write was left by a crash.
  static bool IsTemporaryName(std::string_view fileName);

 private:
  // Opens the folder that holds the last part of `relative`, walking from the profile directory
  // without following links; missing folders are made when `create`.
  UniqueFd OpenParent(const std::string& relative, bool create, std::string& leaf, std::string& error) const;
  // OpenParent for a regular file that is there (a link in its place is refused); `st` is its status.
  UniqueFd OpenParentOfFile(const std::string& relative, std::string& leaf, struct stat& st, std::string& error) const;
  UniqueFd OpenFolder(const std::string& relative, std::string& error) const;

  std::string root_;
};

}  // namespace qm
