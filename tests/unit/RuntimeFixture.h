// A runtime over an in-memory environment, and a component that records what happens to it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"

namespace qm::test {

struct Journal {
  std::vector<std::string> events;
  void Add(std::string e) { events.push_back(std::move(e)); }
};

class Recorder : public Component {
  QM_COMPONENT(Recorder)
 public:
  explicit Recorder(Journal* j = nullptr, std::string tag = "") : log(j), label(std::move(tag)) {}
  Journal* log;
  std::string label;
  int counter = 0;

  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void Update() override { Add("Update"); }
  void FixedUpdate() override { Add("FixedUpdate"); }
  void LateUpdate() override { Add("LateUpdate"); }
  void OnAnimatorIK(int) override { Add("IK"); }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }
  void Ping() { Add("Ping"), ++counter; }
  void Add(const char* what) {
    if (log) log->Add(label.empty() ? what : label + ":" + what);
  }
  void Reflect(Reflector& r) override {
    r.Field("counter", counter);
    r.Method("Ping", this, &Recorder::Ping);
  }
};

class RuntimeTest : public ::testing::Test {
 protected:
  Environment env;
  Journal journal;  // before the runtime: components write to it while the runtime shuts down
  Runtime rt{env};

  // Lifecycle noise of Update/FixedUpdate/LateUpdate/IK is dropped unless asked for.
  std::vector<std::string> Events(bool withFrameCalls = false) const {
    std::vector<std::string> out;
    for (auto& e : journal.events) {
      bool frameCall = e.find("Update") != std::string::npos || e.find("IK") != std::string::npos;
      if (withFrameCalls || !frameCall) out.push_back(e);
    }
    return out;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.RunFrame();
  }
};

}  // namespace qm::test
