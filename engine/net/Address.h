// Small helpers for web addresses: the scheme, relative references, file:// addresses of local paths.
#pragma once
#include <string>
#include <string_view>

namespace qm {

// The scheme of an address in lower case ("http", "file", "market"), or "" when it has none.
std::string AddressScheme(std::string_view address);

// Resolves `reference` against the address of the document it came from: an address with a scheme
// is returned as it is; "/x" keeps the base's scheme and host; anything else replaces the base's last
// path segment.
std::string ResolveAddress(std::string_view base, std::string_view reference);

// The file:// address of an absolute local path, with every byte outside the unreserved set and "/"
// percent-encoded.
std::string FileAddress(std::string_view absolutePath);

// The local path a file:// address names (percent-decoded, without query or fragment), or "" when
// it is not a file address of this machine.
std::string FilePathOf(std::string_view address);

}  // namespace qm
