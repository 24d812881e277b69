/*
 * Splits the installed list at commas, trims the names and keeps those that start with the prefix.
 */
#include "engine/packages/PackageLister.h"

#include "engine/core/Runtime.h"

namespace qm::PackageLister {

namespace {
std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n";
  size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(ws) - b + 1);
}
}  // namespace

std::string Answer(const std::string& installedList, const std::string& prefix) {
  std::string out;
  size_t start = 0;
  // A trailing comma or an empty list leaves start equal to the size; that last piece is empty and
  // gets dropped. The list "a.x, b.y" with prefix "b" gives "b.y,".
  while (start <= installedList.size()) {
    size_t comma = installedList.find(',', start);
    if (comma == std::string::npos) comma = installedList.size();
    std::string name = Trim(installedList.substr(start, comma - start));
    // An empty prefix matches every name.
    if (!name.empty() && name.compare(0, prefix.size(), prefix) == 0) out += name + ",";
    start = comma + 1;
  }
  return out;
}

std::optional<std::string> GetInstalledPackages(const std::string& prefix) {
  Runtime* rt = Runtime::Current();
  if (!rt) return std::nullopt;
  return Answer(rt->env().settings.Get("installed_packages"), prefix);
}

}  // namespace qm::PackageLister
