#include "engine/net/ProfileFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/core/Environment.h"
#include "engine/core/Runtime.h"
#include "engine/net/WebRequest.h"

namespace fs = std::filesystem;

namespace qm {

namespace {

bool IsInside(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q)
    if (q == p.end() || *r != *q) return false;
  return true;
}

timespec ToTimespec(CalendarTime t) {
  using namespace std::chrono;
  auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count();
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  if (ts.tv_nsec < 0) ts.tv_nsec += 1000000000, --ts.tv_sec;
  return ts;
}

}  // namespace

ProfileFiles ProfileFiles::Current() { return ProfileFiles(Runtime::Current()->env()); }

bool ProfileFiles::available() const { return !env_.profileDir().empty(); }

std::string ProfileFiles::AbsolutePath(const std::string& relative) const {
  if (!available() || relative.empty()) return "";
  fs::path rel = fs::path(relative).lexically_normal();
  if (rel.is_absolute() || rel.has_root_name() || rel.empty()) return "";
  for (const auto& part : rel)
    if (part == "..") return "";
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::absolute(env_.profileDir(), ec), ec);
  if (ec) return "";
  fs::path full = (root / rel).lexically_normal();
  // A link inside the profile must not lead out of it.
  fs::path real = fs::weakly_canonical(full, ec);
  if (ec || !IsInside(root, real)) return "";
  return full.string();
}

bool ProfileFiles::Exists(const std::string& relative) const {
  std::string p = AbsolutePath(relative);
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

bool ProfileFiles::WriteAllBytes(const std::string& relative, std::span<const unsigned char> bytes,
                                 std::string& error) const {
  std::string p = AbsolutePath(relative);
  if (p.empty()) {
    error = "refused to write outside the profile directory: " + relative;
    return false;
  }
  return WriteFileAtomically(p, bytes, error);
}

std::shared_ptr<FileWrite> ProfileFiles::WriteAllBytesAsync(const std::string& relative,
                                                            std::vector<unsigned char> bytes) const {
  // A refused path stays empty, and the worker fails the write.
  std::string p = AbsolutePath(relative);
  return Runtime::Current()->GetModule<WebRequests>().WriteFile(p, std::move(bytes));
}

bool ProfileFiles::Delete(const std::string& relative) const {
  std::string p = AbsolutePath(relative);
  if (p.empty()) return false;
  std::error_code ec;
  if (!fs::is_regular_file(p, ec) || !fs::remove(p, ec)) return false;
  env_.journal.Write(JournalEffect::FileDelete, {fs::path(relative).lexically_normal().generic_string()});
  return true;
}

bool ProfileFiles::SetLastWriteTime(const std::string& relative, CalendarTime when, std::string& error) const {
  std::string p = AbsolutePath(relative);
  if (p.empty()) {
    error = "refused to touch a file outside the profile directory: " + relative;
    return false;
  }
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time unchanged
  times[1] = ToTimespec(when);
  if (::utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) {
    error = p + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::optional<CalendarTime> ProfileFiles::GetLastWriteTime(const std::string& relative) const {
  std::string p = AbsolutePath(relative);
  struct stat st;
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return std::nullopt;
  using namespace std::chrono;
  auto since = seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec);
  return CalendarTime(duration_cast<CalendarTime::duration>(since));
}

std::vector<std::string> ProfileFiles::ListFiles(const std::string& relativeDir) const {
  std::vector<std::string> out;
  std::string dir = AbsolutePath(relativeDir);
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return out;
  fs::path rel = fs::path(relativeDir).lexically_normal();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError)) out.push_back((rel / it->path().filename()).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool WriteFileAtomically(const std::string& path, std::span<const unsigned char> bytes, std::string& error) {
  if (path.empty()) {
    error = "refused to write outside the profile directory";
    return false;
  }
  fs::path target(path);
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  std::string tempName(1, '.');
  tempName += target.filename().string();
  tempName += ".tmp";
  fs::path temp = target.parent_path() / tempName;
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = temp.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    error = temp.string() + ": " + std::strerror(errno);
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    error = target.string() + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::string SafeFileName(const std::string& text, size_t maxLength) {
  std::string out;
  out.reserve(std::min(text.size(), maxLength));
  for (unsigned char c : text) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || c == '.';
    out += keep ? static_cast<char>(c) : '_';
  }
  if (out.empty()) out.push_back('_');
  if (out[0] == '.') out[0] = '_';
  if (maxLength < 10) maxLength = 10;
  if (out.size() > maxLength) {
    uint32_t h = 2166136261u;  // FNV-1a of the whole text
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    char tail[10];
    std::snprintf(tail, sizeof tail, "-%08x", h);
    out.resize(maxLength - 9);
    out += tail;
  }
  return out;
}

}  // namespace qm
