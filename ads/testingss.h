// Starts the analytics library: checks its dependencies, switches data collection on and keeps the
// default app handle when the library is usable.
#pragma once
#include "engine/core/Runtime.h"
#include "engine/packages/Analytics.h"

namespace qm {

class testingss final : public Component {
  QM_COMPONENT(testingss)
 public:
  AnalyticsApp* app = nullptr;  // owned by the library

  void Start() override;
  void Reflect(Reflector& r) override;

 private:
  void DependenciesChecked(DependencyStatus status);
  std::string AppName() const;
};

}  // namespace qm
