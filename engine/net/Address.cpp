/*
 * Takes addresses apart and puts them together as plain text, without touching the network or the
 * disk. AddressScheme is the base of the rest: ResolveAddress uses it to tell a complete reference
 * from a relative one, and FilePathOf to accept only file addresses. FileAddress and FilePathOf
 * are counterparts, one encoding the bytes of a path and the other decoding them. No state is
 * kept, and "" stands for "none" or "not accepted".
 */
#include "engine/net/Address.h"

#include <cctype>

namespace qm {

std::string AddressScheme(std::string_view address) {
  size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  if (!std::isalpha(static_cast<unsigned char>(address[0]))) return "";
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(address[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

std::string ResolveAddress(std::string_view base, std::string_view reference) {
  if (!AddressScheme(reference).empty() || base.empty()) return std::string(reference);
  size_t authorityStart = base.find("://");
  // The 3 skips "://", so the slash found is the first one after the host. A base without "://"
  // counts as a path from index 0, and one with nothing after its host gets pathStart at its end.
  size_t pathStart = authorityStart == std::string_view::npos ? 0 : base.find('/', authorityStart + 3);
  if (pathStart == std::string_view::npos) pathStart = base.size();
  if (!reference.empty() && reference[0] == '/') return std::string(base.substr(0, pathStart)).append(reference);
  // Drop the base's query before looking for its last segment.
  std::string_view basePath = base.substr(0, base.find_first_of("?#"));
  // For the base "/a/b?x=/y" and the reference "c" the last slash is at index 2, which gives
  // "/a/c"; the slash inside the query would have given "/a/b?x=/c".
  size_t lastSlash = basePath.rfind('/');
  // A last slash before pathStart belongs to "://", so the base has no path and needs a slash
  // between host and reference.
  if (lastSlash == std::string_view::npos || lastSlash < pathStart) return std::string(basePath) + "/" + std::string(reference);
  return std::string(basePath.substr(0, lastSlash + 1)).append(reference);
}

std::string FileAddress(std::string_view absolutePath) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  if (absolutePath.empty() || absolutePath[0] != '/') out += '/';
  for (unsigned char c : absolutePath) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High four bits first, then the low four: a space is 0x20 and becomes "%20".
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string FilePathOf(std::string_view address) {
  if (AddressScheme(address) != "file") return "";
  std::string_view rest = address.substr(address.find(':') + 1);
  if (rest.substr(0, 2) != "//") return "";
  rest.remove_prefix(2);
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return "";
  std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return "";
  rest = rest.substr(slash);
  // Cut before decoding, so that an encoded "%3F" or "%23" in a file name survives as a plain "?"
  // or "#".
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // A "%" without two hex digits after it is kept as it stands; checking both digits first also
    // means std::stoi cannot throw.
    if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      path += static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

}  // namespace qm
