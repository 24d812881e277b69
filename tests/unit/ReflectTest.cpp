// Fields and entry points by name as the scenario runner, buttons and dumps reach them: declarations
// by identifier, bases reflected without the subclass's help, records, statics, properties written
// through their setters, the explicit forms and per-object fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/FieldAccess.h"
#include "tests/unit/PhysicsTestKit.h"
#include "tests/unit/RuntimeFixture.h"

namespace qm::test {
namespace {

enum class HitResponse { Rails, SmartAIDynamicallyRejoin };
QM_ENUM(HitResponse, Rails, SmartAIDynamicallyRejoin);

struct Stats {
  int Price = 0;
  std::vector<float> Dist;
  void Reflect(Reflector& r) { QM_FIELDS(r, Price, Dist); }
};

// A base that components derive from: its fields belong to every subclass.
class Gauge : public Component {
  QM_BASE(Gauge, Component)
 public:
  float reading = 0;
  void Calibrate() { reading = 1; }
  void Reflect(Reflector& r) override {
    QM_FIELDS(r, reading);
    QM_METHODS(r, Calibrate);
  }
};

class Dial final : public Gauge {
  QM_COMPONENT(Dial)
 public:
  static Dial* Instance;
  Stats stats;
  std::vector<Stats> history{{}, {7, {0.5f, 1.5f}}};
  Stats* pinned = nullptr;
  HitResponse response = HitResponse::Rails;
  int writes = 0;  // setter calls

  int Level() const { return level_; }
  void SetLevel(int v) { level_ = std::clamp(v, 0, 10), ++writes; }
  Vector3 Offset() const { return offset_; }
  void SetOffset(Vector3 v) { offset_ = v, ++writes; }
  std::string Label() const { return "dial " + std::to_string(level_); }
  void Reset() { level_ = 0; }

  // Leaves its base out on purpose.
  void Reflect(Reflector& r) override {
    QM_STATICS(r, Instance);
    QM_FIELDS(r, stats, history, pinned, response, writes);
    QM_PROPERTIES(r, (Level, SetLevel), (Offset, SetOffset));
    QM_READONLY(r, Label);
    QM_METHODS(r, Reset);
  }

 private:
  int level_ = 3;
  Vector3 offset_;
};
Dial* Dial::Instance = nullptr;

// The explicit forms, a subclass that still runs its base's Reflect() itself, and fields that only
// the object knows.
class Legacy final : public Gauge {
  QM_COMPONENT(Legacy)
 public:
  int count = 3;
  std::map<std::string, float> parameters{{"Speed", 1.5f}};
  void Bump(int by) { count += by; }
  void Reflect(Reflector& r) override {
    Gauge::Reflect(r);
    r.Field("count", count);
    int twice = count * 2;
    r.ReadOnly("twice", twice);
    r.Method("Bump", this, &Legacy::Bump);
  }
  void ReflectDynamic(Reflector& r) override {
    for (auto& [name, value] : parameters) r.Field(name.c_str(), value);
  }
};

class Reflection : public RuntimeTest {
 protected:
  std::string Read(Component* c, const std::string& path) {
    std::string error, got;
    if (!WithField(c, path, [&](const FieldHandle& h) { got = FormatValue(h); }, error)) return "error: " + error;
    return got;
  }
  std::string Write(Component* c, const std::string& path, const std::string& value) {
    std::string error;
    bool wrote = false;
    ObjectResolver resolve = [this](const std::string& p) { return rt.Find(p); };
    if (!WithField(c, path, [&](const FieldHandle& h) { wrote = WriteValue(h, value, resolve, error); }, error) || !wrote)
      return "error: " + error;
    return "ok";
  }
};

TEST_F(Reflection, PathsReachBasesRecordsListsStaticsAndProperties) {
  auto* dial = rt.CreateGameObject("D")->AddComponent<Dial>();
  auto* legacy = rt.CreateGameObject("L")->AddComponent<Legacy>();
  Dial::Instance = dial;
  struct Case {
    Component* c;
    const char* path;
    const char* reads;
  } cases[] = {
      {dial, "reading", "0"},  // the base's field, though Dial's Reflect() leaves it out
      {dial, "Instance", "D"},
      {dial, "stats.Price", "0"},
      {dial, "history", "#2"},
      {dial, "history[1].Price", "7"},
      {dial, "history[1].Dist[1]", "1.5"},
      {dial, "history[2]", "error: history[2] is out of range (2 entries)"},
      {dial, "history[1].Dist.x", "error: Dist has no fields"},
      {dial, "pinned", "null"},
      {dial, "pinned.Price", "error: pinned is null"},
      {dial, "Level", "3"},
      {dial, "Offset.y", "0"},
      {dial, "Label", "dial 3"},
      {dial, "response", "Rails"},
      {dial, "level_", "error: no field level_"},
      {dial, "stats..Price", "error: bad field path .Price"},
      {legacy, "reading", "0"},
      {legacy, "count", "3"},
      {legacy, "twice", "6"},  // a value computed in Reflect()
      {legacy, "Speed", "1.5"},
      {legacy, "Slow", "error: no field Slow"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.c, c.path), c.reads) << c.path;
  Dial::Instance = nullptr;
  EXPECT_EQ(Read(dial, "Instance"), "null");
}

TEST_F(Reflection, WritesGoThroughSettersAndReadOnlyFieldsRefuse) {
  auto* dial = rt.CreateGameObject("D")->AddComponent<Dial>();
  auto* legacy = rt.CreateGameObject("L")->AddComponent<Legacy>();
  EXPECT_EQ(Write(dial, "Level", "42"), "ok");
  EXPECT_EQ(Read(dial, "Level"), "10") << "the setter clamps";
  EXPECT_EQ(Write(dial, "Offset.y", "2"), "ok");
  EXPECT_EQ(Read(dial, "Offset"), "0,2,0") << "a write below a property goes through its setter";
  EXPECT_EQ(dial->writes, 2);
  EXPECT_EQ(Write(dial, "Label", "x"), "error: the field is read-only");
  EXPECT_EQ(Write(dial, "history[1].Dist[0]", "9"), "ok");
  EXPECT_EQ(dial->history[1].Dist[0], 9.0f);
  EXPECT_EQ(Write(dial, "Level", "high"), "error: not an integer: high");
  EXPECT_EQ(Write(dial, "response", "SmartAIDynamicallyRejoin"), "ok");
  EXPECT_EQ(dial->response, HitResponse::SmartAIDynamicallyRejoin);
  EXPECT_EQ(Write(dial, "response", "7"), "ok");
  EXPECT_EQ(Read(dial, "response"), "7") << "a number that names no value is kept as it is";
  EXPECT_EQ(Write(dial, "response", "Sideways"), "error: not a value name or an integer: Sideways");
  EXPECT_EQ(Write(legacy, "count", "5"), "ok");
  EXPECT_EQ(Read(legacy, "twice"), "10");
  EXPECT_EQ(Write(legacy, "twice", "1"), "error: the field is read-only");
  EXPECT_EQ(Write(legacy, "Speed", "4"), "ok");
  EXPECT_EQ(legacy->parameters["Speed"], 4.0f);
}

TEST_F(Reflection, OneTableAnEntryEachAndEntryPointsOfBases) {
  auto* legacy = rt.CreateGameObject("L")->AddComponent<Legacy>();
  auto* dial = rt.CreateGameObject("D")->AddComponent<Dial>();
  const TypeDescriptor& type = legacy->descriptor();
  EXPECT_EQ(&type, &rt.CreateGameObject("L2")->AddComponent<Legacy>()->descriptor()) << "built once per type";
  EXPECT_NE(&type, &dial->descriptor());
  EXPECT_EQ(type.fieldCount(), 3u) << "reading, count, twice: the base's fields once, though Legacy runs Gauge's Reflect too";
  std::vector<std::string> two{"2"};
  EXPECT_TRUE(rt.CallEntryPoint(legacy, "Bump", two));
  EXPECT_EQ(legacy->count, 5);
  EXPECT_TRUE(rt.CallEntryPoint(dial, "Calibrate", {}));
  EXPECT_EQ(dial->reading, 1.0f);
  std::string error;
  EXPECT_FALSE(rt.CallEntryPoint(dial, "Bump", {}, &error));
  EXPECT_EQ(error, "Dial has no entry point Bump");
  nlohmann::json dump = DumpFields(legacy);
  for (const char* name : {"reading", "count", "twice", "Speed"}) EXPECT_TRUE(dump.contains(name)) << name;
}

class EngineFields : public testkit::PhysicsScene {
 protected:
  std::string Write(Component* c, const std::string& path, const std::string& value) {
    std::string error;
    bool wrote = false;
    if (!WithField(c, path, [&](const FieldHandle& h) { wrote = WriteValue(h, value, nullptr, error); }, error) || !wrote)
      return "error: " + error;
    return "ok";
  }
  float ReadFloat(Component* c, const std::string& path) {
    float v = -1;
    std::string error;
    WithField(c, path, [&](const FieldHandle& h) { v = *static_cast<float*>(h.ptr); }, error);
    return v;
  }
};

TEST_F(EngineFields, BodiesCollidersAndTransformsAreWrittenThroughTheirSetters) {
  GameObject* ball = Object("Ball", {0, 5, 0});
  Sphere(ball, 0.5f);
  auto* rb = ball->AddComponent<Rigidbody>();
  size_t logged = env.log.lines().size();
  EXPECT_EQ(Write(rb, "mass", "-3"), "ok");
  EXPECT_EQ(rb->mass(), 1.0f) << "SetMass refuses a mass that is not positive";
  EXPECT_EQ(env.log.lines().size(), logged + 1);
  EXPECT_EQ(Write(rb, "mass", "3"), "ok");
  EXPECT_EQ(ReadFloat(rb, "mass"), 3.0f);

  // A box grown by name is what the next query sees.
  GameObject* wall = Object("Wall", {0, 0, 10});
  auto* box = Box(wall, {1, 1, 1});
  Frames(1);
  EXPECT_FALSE(Physics::Raycast({3, 0, 0}, {0, 0, 1}, 20));
  EXPECT_EQ(Write(box, "size", "8,1,1"), "ok");
  Frames(1);
  EXPECT_TRUE(Physics::Raycast({3, 0, 0}, {0, 0, 1}, 20));
  EXPECT_EQ(Write(box, "size", "-1,1,1"), "ok");
  EXPECT_EQ(box->size(), (Vector3{8, 1, 1})) << "a negative size is refused";

  // The collider base's fields belong to every collider, the wheel too.
  GameObject* car = Object("Car", {20, 1, 0});
  car->AddComponent<Rigidbody>();
  auto* wheel = Object("Wheel", {0, -0.5f, 0}, {}, car->transform())->AddComponent<WheelCollider>();
  EXPECT_EQ(Write(wheel, "enabled", "false"), "ok");
  EXPECT_FALSE(wheel->enabled());
  EXPECT_EQ(Write(wheel, "isTrigger", "false"), "ok");
  EXPECT_EQ(Write(wheel, "forwardStiffness", "2"), "ok");
  EXPECT_EQ(wheel->forwardFriction.stiffness, 2.0f);

  // Moving a parent by name moves what hangs below it.
  EXPECT_EQ(Write(car->transform(), "position.x", "30"), "ok");
  EXPECT_NEAR(wheel->transform()->position().x, 30.0f, 1e-5f);
}

}  // namespace
}  // namespace qm::test
