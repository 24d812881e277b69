// File operations of the game confined to the profile directory (the application's persistent data
// directory): exists, write bytes, delete, last-write time, listing. Paths are relative to the
// profile directory and resolved by ProfileDir, which refuses whatever would lead outside it.
#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/ProfileDir.h"

namespace qm {

class Environment;
class FileWrite;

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
  ProfileDir dir() const;
  Environment& env_;
};

// A single file-name component made from outside text: only letters, digits, "-", "_" and "." stay
// (anything else, separators and control characters included, becomes "_"), it never starts with
// "." (so never "." or ".."), and it is at most `maxLength` bytes long (an over-long name is cut and
// ends in a hash of the whole text, so two long names stay apart). Never empty.
std::string SafeFileName(const std::string& text, size_t maxLength = 80);

}  // namespace qm
