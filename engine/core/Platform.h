// Platform services: quitting, opening addresses, screen sleep, vibration, network reachability.
// Every effect is a journal line.
#pragma once
#include <string>

namespace qm {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

namespace Application {
void Quit();
void OpenURL(const std::string& url);
NetworkReachability internetReachability();
// The application's persistent data directory (the profile directory).
std::string persistentDataPath();
}  // namespace Application

namespace Screen {
inline constexpr int NeverSleep = -1;
void SetSleepTimeout(int timeout);
}  // namespace Screen

namespace Handheld {
void Vibrate();
}  // namespace Handheld

}  // namespace qm
