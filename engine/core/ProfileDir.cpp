/*
 * Reads, writes, dates, lists and deletes files below one root folder, each named by a relative
 * path. A path is checked, split into parts and walked folder by folder with openat; the last step
 * then works on the leaf name relative to the open parent descriptor, so renaming or replacing a
 * folder after the walk does not redirect it. OpenParent does the walk, OpenParentOfFile adds the
 * check for a regular file, and OpenFolder opens the last part as well. The root path is the only
 * state, so each call walks afresh. UniqueFd closes the descriptors on every way out.
 */
#include "engine/core/ProfileDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qm {

namespace {

// O_NOFOLLOW only guards the last component of a path, which is enough here because each openat is
// given a single part. O_DIRECTORY refuses anything that is not a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The parts of a confined path that name something: empty and "." parts dropped.
std::vector<std::string> PartsOf(std::string_view relative) {
  // "a//./b/" gives {"a", "b"}. A ".." part is kept, so that IsConfined can see it and refuse the
  // path.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    std::string_view part = relative.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    // After the last part this becomes size() + 1, which ends the loop.
    start = slash + 1;
  }
  return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

std::string Refused(const std::string& relative, const char* why) {
  return "refused " + relative + ": " + why;
}

// Why a folder of the path could not be opened without following a link.
std::string FolderError(const std::string& relative, const std::string& part, int err) {
  // O_NOFOLLOW and O_DIRECTORY report through these two codes, and a link can give either, so one
  // message covers both cases.
  if (err == ELOOP || err == ENOTDIR) return Refused(relative, (part + " is a link or not a folder").c_str());
  return relative + ": " + std::strerror(err);
}

// Expects a status taken without following links; otherwise a link would never show up as one.
const char* NotAFile(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  return "it is not a regular file";
}

timespec ToTimespec(CalendarTime t) {
  using namespace std::chrono;
  auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  // Division rounds toward zero, so a time before 1970 can leave negative nanoseconds, which
  // utimensat does not accept. Half a second before 1970 gives 0 s and -500000000 ns, turned here
  // into -1 s and 500000000 ns.
  if (ts.tv_nsec < 0) ts.tv_nsec += 1000000000, --ts.tv_sec;
  return ts;
}

// A single write may take only part of the bytes, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, so the loop cannot spin without
// progress.
bool WriteAll(int fd, std::span<const unsigned char> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void UniqueFd::Reset(int fd) {
  // Closes the old descriptor before taking the new one, so fd must not be the one already held.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool ProfileDir::IsConfined(std::string_view relative) {
  // A NUL is refused because the system calls would stop at it and act on a shorter name than the
  // one checked.
  if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string_view::npos) return false;
  std::vector<std::string> parts = PartsOf(relative);
  // A path such as "." has no parts left and is refused, so after this check parts.back() is
  // valid. "a/../b" is refused too, although it would stay inside.
  return !parts.empty() && std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; });
}

bool ProfileDir::IsTemporaryName(std::string_view name) {
  // The dot and ".tmp" take five characters, so a longer name is needed for the target's name not
  // to be empty: ".a.tmp" passes, "..tmp" does not.
  return name.size() > 5 && name.front() == '.' && name.substr(name.size() - 4) == ".tmp";
}

// For "a/b/c.txt" this opens a, then b, and returns b with leaf set to "c.txt". The leaf itself is
// not looked at, so callers must check it. On failure the result is empty and error says why.
UniqueFd ProfileDir::OpenParent(const std::string& relative, bool create, std::string& leaf,
                                std::string& error) const {
  if (!available()) {
    error = "the profile lives in memory only";
    return {};
  }
  if (!IsConfined(relative)) {
    error = Refused(relative, "the path leaves the profile directory");
    return {};
  }
  UniqueFd dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir && errno == ENOENT && create) {
    // The profile directory itself is made on its first write.
    std::error_code ec;
    // The result in ec is not examined: if this fails, the open below fails as well and its errno
    // is reported.
    std::filesystem::create_directories(root_, ec);
    dir.Reset(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  if (!dir) {
    error = root_ + ": " + std::strerror(errno);
    return {};
  }
  std::vector<std::string> parts = PartsOf(relative);
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const char* part = parts[i].c_str();
    int fd = ::openat(dir.get(), part, kFolderFlags);
    if (fd < 0 && errno == ENOENT && create) {
      // EEXIST is accepted because another process may have made the folder since the openat
      // above. The second openat then applies the same link and folder checks to whatever is
      // there.
      if (::mkdirat(dir.get(), part, 0755) != 0 && errno != EEXIST) {
        error = relative + ": " + std::strerror(errno);
        return {};
      }
      fd = ::openat(dir.get(), part, kFolderFlags);
    }
    if (fd < 0) {
      error = FolderError(relative, parts[i], errno);
      return {};
    }
    // The parent is closed only now, since openat needed it to reach the child.
    dir.Reset(fd);
  }
  leaf = parts.back();
  return dir;
}

UniqueFd ProfileDir::OpenFolder(const std::string& relative, std::string& error) const {
  std::string leaf;
  UniqueFd parent = OpenParent(relative, false, leaf, error);
  if (!parent) return {};
  UniqueFd dir(::openat(parent.get(), leaf.c_str(), kFolderFlags));
  if (!dir) error = FolderError(relative, leaf, errno);
  return dir;
}

// Returns text and not a descriptor, so the result describes the path only as it was during the
// check. Parts that do not exist yet are allowed, so a file still to be written gets a path too.
std::string ProfileDir::AbsolutePath(const std::string& relative) const {
  if (!available() || !IsConfined(relative)) return "";
  std::vector<std::string> parts = PartsOf(relative);
  UniqueFd dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return "";
  // Walk what exists; below the first missing part nothing can be a link.
  for (size_t i = 0; i < parts.size(); ++i) {
    struct stat st;
    if (::fstatat(dir.get(), parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) break;
      return "";
    }
    if (S_ISLNK(st.st_mode)) return "";
    // The last part may be any kind of entry except a link, and need not be opened.
    if (i + 1 == parts.size()) break;
    if (!S_ISDIR(st.st_mode)) return "";
    dir.Reset(::openat(dir.get(), parts[i].c_str(), kFolderFlags));
    if (!dir) return "";
  }
  std::error_code ec;
  // A relative root is resolved against the current working directory.
  std::filesystem::path root = std::filesystem::absolute(root_, ec);
  if (ec) return "";
  return (root.lexically_normal() / Joined(parts)).string();
}

bool ProfileDir::IsFile(const std::string& relative) const {
  std::string leaf, error;
  UniqueFd dir = OpenParent(relative, false, leaf, error);
  struct stat st;
  return dir && ::fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// False also covers a refused path and a folder that could not be opened, not just a missing
// entry.
bool ProfileDir::Exists(const std::string& relative) const {
  std::string leaf, error;
  UniqueFd dir = OpenParent(relative, false, leaf, error);
  struct stat st;
  return dir && ::fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// On success st describes the leaf itself and the returned folder is the one to reach it through.
// The entry can still change afterwards, which is why ReadFile checks again once the file is open.
UniqueFd ProfileDir::OpenParentOfFile(const std::string& relative, std::string& leaf, struct stat& st,
                                      std::string& error) const {
  UniqueFd dir = OpenParent(relative, false, leaf, error);
  if (!dir) return dir;
  if (::fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    error = relative + ": " + std::strerror(errno);
    return UniqueFd();
  }
  if (!S_ISREG(st.st_mode)) {
    error = Refused(relative, NotAFile(st));
    return UniqueFd();
  }
  return dir;
}

bool ProfileDir::ReadFile(const std::string& relative, size_t maxBytes, std::string& out, std::string& error) const {
  out.clear();
  std::string leaf;
  struct stat st;
  UniqueFd dir = OpenParentOfFile(relative, leaf, st, error);
  if (!dir) return false;
  // Non-blocking, so that a pipe put in the file's place between the two looks never waits.
  UniqueFd file(::openat(dir.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // Looks at the opened descriptor, not the name, so the type and size belong to the file that is
  // really read.
  if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = file ? Refused(relative, "it is not a regular file") : relative + ": " + std::strerror(errno);
    return false;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    error = Refused(relative, ("it is longer than " + std::to_string(maxBytes) + " bytes").c_str());
    return false;
  }
  // The size is only a first guess; the loop below copes with a file that grows or shrinks while
  // it is read.
  out.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  char extra;
  for (;;) {
    // One byte past the expected size tells a file that grew meanwhile.
    char* into = done < out.size() ? out.data() + done : &extra;
    size_t want = done < out.size() ? out.size() - done : 1;
    ssize_t n = ::read(file.get(), into, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = relative + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    if (done >= out.size()) {
      // With maxBytes 10 and a file that was 10 bytes long, an eleventh byte is refused here
      // instead of being dropped silently.
      if (out.size() + 1 > maxBytes) {
        error = Refused(relative, ("it is longer than " + std::to_string(maxBytes) + " bytes").c_str());
        return false;
      }
      out.push_back(extra);
    }
    done += static_cast<size_t>(n);
  }
  // Cuts off the unused tail when the file turned out shorter than its reported size.
  out.resize(done);
  return true;
}

bool ProfileDir::WriteFile(const std::string& relative, std::span<const unsigned char> bytes, std::string& error) const {
  std::string leaf;
  UniqueFd dir = OpenParent(relative, true, leaf, error);
  if (!dir) return false;
  // In the same folder as the target, so the rename stays within one file system. The name is
  // fixed for each target ("save" uses ".save.tmp"), so two writes to one target must not overlap.
  const std::string temp = "." + leaf + ".tmp";
  // O_TRUNC empties a leftover from an interrupted write, and O_NOFOLLOW refuses a link under the
  // temporary name.
  UniqueFd file(::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                         0644));
  struct stat st;
  if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = file ? Refused(relative, "its temporary file is not a regular file") : relative + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(file.get(), bytes);
  // Kept now because close may change errno.
  int err = errno;
  // close stands first so that the descriptor is closed even after a failed write. An error it
  // reports also prevents the rename, leaving the old target in place.
  ok = ::close(file.Release()) == 0 && ok;
  if (!ok || ::renameat(dir.get(), temp.c_str(), dir.get(), leaf.c_str()) != 0) {
    error = relative + ": " + std::strerror(ok ? errno : err);
    ::unlinkat(dir.get(), temp.c_str(), 0);
    return false;
  }
  return true;
}

// Goes through the regular-file check because unlinkat alone would also delete a link or a pipe.
bool ProfileDir::RemoveFile(const std::string& relative) const {
  std::string leaf, error;
  struct stat st;
  UniqueFd dir = OpenParentOfFile(relative, leaf, st, error);
  return dir && ::unlinkat(dir.get(), leaf.c_str(), 0) == 0;
}

bool ProfileDir::SetLastWriteTime(const std::string& relative, CalendarTime when, std::string& error) const {
  std::string leaf;
  struct stat st;
  UniqueFd dir = OpenParentOfFile(relative, leaf, st, error);
  if (!dir) return false;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time unchanged
  times[1] = ToTimespec(when);
  if (::utimensat(dir.get(), leaf.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    error = relative + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::optional<CalendarTime> ProfileDir::GetLastWriteTime(const std::string& relative) const {
  std::string leaf, error;
  struct stat st;
  // The folder is closed again at once; only the status in st is needed.
  if (!OpenParentOfFile(relative, leaf, st, error)) return std::nullopt;
  using namespace std::chrono;
  // No sign correction is needed here: tv_nsec counts forward from tv_sec even before 1970.
  auto since = seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec);
  return CalendarTime(duration_cast<CalendarTime::duration>(since));
}

// A folder that is missing or refused gives an empty list. That includes "" and ".", which
// IsConfined rejects, so the root itself cannot be listed.
std::vector<std::string> ProfileDir::ListFiles(const std::string& relativeDir) const {
  std::vector<std::string> out;
  std::string error;
  UniqueFd dir = OpenFolder(relativeDir, error);
  if (!dir) return out;
  const std::string prefix = Joined(PartsOf(relativeDir)) + "/";
  // closedir closes the descriptor it was given, so the listing gets a duplicate and dir stays
  // open for the fstatat calls.
  int listed = ::dup(dir.get());
  DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
  if (!listing) {
    // When fdopendir fails, the duplicate still belongs to this function.
    if (listed >= 0) ::close(listed);
    return out;
  }
  while (dirent* e = ::readdir(listing)) {
    struct stat st;
    // Checks each entry without following links, which also leaves out "." and "..".
    if (::fstatat(dir.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      out.push_back(prefix + e->d_name);
  }
  ::closedir(listing);
  // readdir promises no order, so sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace qm
