// The installed-package lister: which apps whose package names start with a prefix are installed on
// the device. The simulated device knows its apps from the deployment setting "installed_packages"
// (comma-separated). The answer has the lister plug-in's format: every matching name followed by ",";
// "" when none matches; nothing when the lister is not ready (no application running).
#pragma once
#include <optional>
#include <string>

namespace qm {

namespace PackageLister {

std::optional<std::string> GetInstalledPackages(const std::string& prefix);

// The answer for a given list of installed names (the setting's text).
std::string Answer(const std::string& installedList, const std::string& prefix);

}  // namespace PackageLister

}  // namespace qm
