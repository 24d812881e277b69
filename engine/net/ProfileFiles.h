// File operations confined to the profile directory (the application's persistent data directory):
// exists, write bytes, delete, last-write time, listing. Paths are relative to the profile
// directory; a path that would lead outside it (absolute, "..", a link pointing out) is refused.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qm {

class Environment;
class FileWrite;

// The calendar clock the game reads dates from (file times, the cache sweep).
using CalendarTime = std::chrono::system_clock::time_point;

class ProfileFiles {
 public:
  explicit ProfileFiles(Environment& env) : env_(env) {}
  // The files of the running application's profile.
  static ProfileFiles Current();

  // False when the profile lives in memory only: nothing exists and nothing can be written.
  bool available() const;
  // The absolute path of `relative`, or "" when it is refused.
  std::string AbsolutePath(const std::string& relative) const;

  bool Exists(const std::string& relative) const;  // a regular file
  // Writes to a temporary file beside the target, then renames it over the target.
  bool WriteAllBytes(const std::string& relative, std::span<const unsigned char> bytes, std::string& error) const;
  // The same on the web-request worker thread, so the frame never waits for the disk.
  std::shared_ptr<FileWrite> WriteAllBytesAsync(const std::string& relative, std::vector<unsigned char> bytes) const;
  // Deletes a file; writes the journal line "file-delete PATH" when one was deleted.
  bool Delete(const std::string& relative) const;
  bool SetLastWriteTime(const std::string& relative, CalendarTime when, std::string& error) const;
  std::optional<CalendarTime> GetLastWriteTime(const std::string& relative) const;
  // The regular files directly in a directory (not below it), as relative paths, sorted.
  std::vector<std::string> ListFiles(const std::string& relativeDir) const;

 private:
  Environment& env_;
};

// Writes `bytes` to `path` through a temporary file in the same directory (made when missing) and a
// rename, so a reader never sees half a file. False with `error` set on failure; no temporary stays.
bool WriteFileAtomically(const std::string& path, std::span<const unsigned char> bytes, std::string& error);

// A single file-name component made from outside text: only letters, digits, "-", "_" and "." stay
// (anything else, separators and control characters included, becomes "_"), it never starts with
// "." (so never "." or ".."), and it is at most `maxLength` bytes long (an over-long name is cut and
// ends in a hash of the whole text, so two long names stay apart). Never empty.
std::string SafeFileName(const std::string& text, size_t maxLength = 80);

}  // namespace qm
