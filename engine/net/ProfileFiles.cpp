/*
 * Gives the game its file operations by passing them on to the ProfileDir of the environment, and
 * makes file names out of arbitrary text. Calls run at once on the calling thread, except
 * WriteAllBytesAsync, which queues a job with the WebRequests module. Delete is the one operation
 * here that also writes to the journal. SafeFileName stands apart: it touches no file and only
 * returns a name.
 */
#include "engine/net/ProfileFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "engine/core/Environment.h"
#include "engine/core/Runtime.h"
#include "engine/net/WebRequest.h"

namespace qm {

// Needs a running application. The result refers to that runtime's environment and must not
// outlive it.
ProfileFiles ProfileFiles::Current() { return ProfileFiles(Runtime::Current()->env()); }

ProfileDir ProfileFiles::dir() const { return env_.profile(); }

bool ProfileFiles::available() const { return dir().available(); }

std::string ProfileFiles::AbsolutePath(const std::string& relative) const { return dir().AbsolutePath(relative); }

bool ProfileFiles::Exists(const std::string& relative) const { return dir().IsFile(relative); }

bool ProfileFiles::WriteAllBytes(const std::string& relative, std::span<const unsigned char> bytes,
                                 std::string& error) const {
  return dir().WriteFile(relative, bytes, error);
}

std::shared_ptr<FileWrite> ProfileFiles::WriteAllBytesAsync(const std::string& relative,
                                                            std::vector<unsigned char> bytes) const {
  // The job gets its own ProfileDir and takes over the bytes, so it does not refer back to this
  // ProfileFiles.
  return Runtime::Current()->GetModule<WebRequests>().WriteFile(dir(), relative, std::move(bytes));
}

bool ProfileFiles::Delete(const std::string& relative) const {
  if (!dir().RemoveFile(relative)) return false;
  // The path is normalized for the journal, so "a/./b" and "a/x/../b" are both recorded as "a/b".
  env_.journal.Write(JournalEffect::FileDelete, {std::filesystem::path(relative).lexically_normal().generic_string()});
  return true;
}

bool ProfileFiles::SetLastWriteTime(const std::string& relative, CalendarTime when, std::string& error) const {
  return dir().SetLastWriteTime(relative, when, error);
}

std::optional<CalendarTime> ProfileFiles::GetLastWriteTime(const std::string& relative) const {
  return dir().GetLastWriteTime(relative);
}

std::vector<std::string> ProfileFiles::ListFiles(const std::string& relativeDir) const {
  return dir().ListFiles(relativeDir);
}

std::string SafeFileName(const std::string& text, size_t maxLength) {
  std::string out;
  out.reserve(std::min(text.size(), maxLength));
  for (unsigned char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || c == '.';
    out += keep ? static_cast<char>(c) : '_';
  }
  // Must come before the check of the first character, which needs one to exist. For the text ".."
  // that check then gives "_.".
  if (out.empty()) out.push_back('_');
  if (out[0] == '.') out[0] = '_';
  // The hash tail takes 9 characters, so a limit of 10 leaves room for at least one character of
  // the name. Smaller limits are treated as 10.
  if (maxLength < 10) maxLength = 10;
  if (out.size() > maxLength) {
    uint32_t h = 2166136261u;  // FNV-1a of the whole text
    // Hashes the original text, not the replaced one, so long names that differ only in replaced
    // characters still get different input here.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    char tail[10];
    std::snprintf(tail, sizeof tail, "-%08x", h);
    // With the default limit of 80, 71 characters stay and "-" plus 8 hex digits fill the rest.
    out.resize(maxLength - 9);
    out += tail;
  }
  return out;
}

}  // namespace qm
