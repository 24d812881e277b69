#include "promo/Kivo_Manager.h"

namespace qm {

Kivo_Manager* Kivo_Manager::Instance = nullptr;

void Kivo_Manager::Awake() { Instance = this; }
void Kivo_Manager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}
void Kivo_Manager::ResetMainBanners() {}
void Kivo_Manager::Reflect(Reflector& r) { r.ReadOnly("Instance", Instance); }

}  // namespace qm
