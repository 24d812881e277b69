// Fields and entry points by name as the scenario runner, buttons and dumps reach them: declarations
// by identifier, bases reflected without the subclass's help, records, statics, properties written
// through their setters, the explicit forms and per-object fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/FieldAccess.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "tests/unit/PhysicsTestKit.h"
#include "tests/unit/RuntimeFixture.h"

namespace qm::test {
namespace {

enum class HitResponse { Rails, SmartAIDynamicallyRejoin };
// These are the texts under which the values are read and written by name.
QM_ENUM(HitResponse, Rails, SmartAIDynamicallyRejoin);

// Not a component: its own Reflect() is what lets a path go on below it, as in stats.Price.
struct Stats {
  int Price = 0;
  std::vector<float> Dist;
  void Reflect(Reflector& r) { QM_FIELDS(r, Price, Dist); }
};

// A base that components derive from: its fields belong to every subclass.
class Gauge : public Component {
  // Names the base in turn, so that a subclass's fields and entry points can be collected without
  // its Reflect() calling this one.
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
  // Outlives each test's runtime, so a test that sets it must clear it again, or a later read
  // would follow a pointer to a destroyed dial.
  static Dial* Instance;
  Stats stats;
  // The second entry, with price 7 and distances 0.5 and 1.5, is the one that paths such as
  // history[1].Dist[1] read.
  std::vector<Stats> history{{}, {7, {0.5f, 1.5f}}};
  Stats* pinned = nullptr;
  HitResponse response = HitResponse::Rails;
  int writes = 0;  // setter calls
  std::vector<Ref<GameObject>> marks;
  Quaternion turn;
  const AudioClip* clip = nullptr;
  // Starts at -1, which no distance can be, so a call that never ran is visible.
  float measured = -1;

  int Level() const { return level_; }
  // Keeps the level within 0 to 10 and counts every call, even one that changes nothing: 42 is
  // stored as 10 and adds one write.
  void SetLevel(int v) { level_ = std::clamp(v, 0, 10), ++writes; }
  Vector3 Offset() const { return offset_; }
  void SetOffset(Vector3 v) { offset_ = v, ++writes; }
  // Builds a new string each time, so there is nothing behind it that a write could change.
  std::string Label() const { return "dial " + std::to_string(level_); }
  void Reset() { level_ = 0; }
  // `distance` is an out parameter: a call by name passes no text for it.
  void Measure(Vector3 from, Vector3 to, float& distance) { measured = distance = (to - from).magnitude(); }

  // Leaves its base out on purpose.
  void Reflect(Reflector& r) override {
    QM_STATICS(r, Instance);
    QM_FIELDS(r, stats, history, pinned, response, writes, marks, turn, clip);
    // Each pair is a getter and its setter, and the field takes the getter's name: "Level" is a
    // path, while "level_" is not.
    QM_PROPERTIES(r, (Level, SetLevel), (Offset, SetOffset));
    QM_READONLY(r, Label);
    QM_METHODS(r, Reset, Measure);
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
    // Gauge's members also arrive through the chain of bases, so this call offers them a second
    // time. They must still count once, which OneTableAnEntryEachAndEntryPointsOfBases checks.
    Gauge::Reflect(r);
    r.Field("count", count);
    // A local that is gone when Reflect() returns, so its value has to be used while the field is
    // being visited. It is computed anew on each pass: a count of 5 reads as 10.
    int twice = count * 2;
    r.ReadOnly("twice", twice);
    r.Method("Bump", this, &Legacy::Bump);
  }
  // These names come from one object's map, so they are not part of the table shared by the type
  // and do not add to fieldCount().
  void ReflectDynamic(Reflector& r) override {
    for (auto& [name, value] : parameters) r.Field(name.c_str(), value);
  }
};

// Overloads under one name, declared in no particular order.
class Turret final : public Component {
  QM_COMPONENT(Turret)
 public:
  std::string aimed;
  void Aim(int) { aimed = "(int)"; }
  void Aim() { aimed = "()"; }
  void Aim(bool) { aimed = "(bool)"; }
  void Aim(float, float) { aimed = "(float, float)"; }
  void Aim(std::string, float) { aimed = "(string, float)"; }
  void Reflect(Reflector& r) override {
    using T = Turret;
    // The cast picks one overload; &T::Aim alone could mean any of the five.
    r.Method("Aim", this, static_cast<void (T::*)(int)>(&T::Aim));
    r.Method("Aim", this, static_cast<void (T::*)()>(&T::Aim));
    r.Method("Aim", this, static_cast<void (T::*)(bool)>(&T::Aim));
    r.Method("Aim", this, static_cast<void (T::*)(float, float)>(&T::Aim));
    r.Method("Aim", this, static_cast<void (T::*)(std::string, float)>(&T::Aim));
  }
};

class Reflection : public RuntimeTest {
 protected:
  std::string Read(Component* c, const std::string& path) {
    std::string error, got;
    // The value is turned into text inside the callback because the handle may point to something
    // temporary, such as a property's copy or a local of Reflect(). A failed path comes back as
    // text too, so that a table can list values and errors in one column.
    if (!WithField(c, path, [&](const FieldHandle& h) { got = FormatValue(h); }, error)) return "error: " + error;
    return got;
  }
  std::string Write(Component* c, const std::string& path, const std::string& value) {
    std::string error;
    bool wrote = false;
    // Turns the name of an object into the object, which entries such as D in "[D;null]" need.
    ObjectResolver resolve = [this](const std::string& p) { return rt.Find(p); };
    // There are two ways to fail: the path leads nowhere, or the field is found but refuses the
    // text. Both leave their reason in `error`.
    if (!WithField(c, path, [&](const FieldHandle& h) { wrote = WriteValue(h, value, resolve, error); }, error) || !wrote)
      return "error: " + error;
    return "ok";
  }
};

TEST_F(Reflection, PathsReachBasesRecordsListsStaticsAndProperties) {
  auto* dial = rt.CreateGameObject("D")->AddComponent<Dial>();
  auto* legacy = rt.CreateGameObject("L")->AddComponent<Legacy>();
  Dial::Instance = dial;
  // A list reads as its count, an object as its name and a null pointer as "null". An error names
  // the part of the path that stopped it: "stats..Price" fails at the remaining ".Price".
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
  // Cleared while the dial still exists, so that the static does not point at it after the fixture
  // has destroyed the runtime.
  Dial::Instance = nullptr;
  EXPECT_EQ(Read(dial, "Instance"), "null");
}

TEST_F(Reflection, WritesGoThroughSettersAndReadOnlyFieldsRefuse) {
  auto* dial = rt.CreateGameObject("D")->AddComponent<Dial>();
  auto* legacy = rt.CreateGameObject("L")->AddComponent<Legacy>();
  EXPECT_EQ(Write(dial, "Level", "42"), "ok");
  EXPECT_EQ(Read(dial, "Level"), "10") << "the setter clamps";
  // Offset() returns a copy, so setting y there alone would be lost. The changed vector is handed
  // back as a whole through SetOffset, and x and z keep their values.
  EXPECT_EQ(Write(dial, "Offset.y", "2"), "ok");
  EXPECT_EQ(Read(dial, "Offset"), "0,2,0") << "a write below a property goes through its setter";
  // One call for Level and one for Offset; the reads between them call no setter.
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
  // Computed from the new count on this read.
  EXPECT_EQ(Read(legacy, "twice"), "10");
  EXPECT_EQ(Write(legacy, "twice", "1"), "error: the field is read-only");
  EXPECT_EQ(Write(legacy, "Speed", "4"), "ok");
  EXPECT_EQ(legacy->parameters["Speed"], 4.0f);
}

// The value forms of whole lists, quaternions and clips, and what a comparison cannot read.
TEST_F(Reflection, WholeListsQuaternionsAndClipsTakeTheirValueForms) {
  auto* dial = rt.CreateGameObject("D")->AddComponent<Dial>();
  // The text "Ring" can only name a clip that exists already; writing an unknown name is an error
  // and creates nothing, as the NoSuchClip row shows.
  AudioClip::Get("Ring", 1.0f);
  // The rows run in order on one dial. After a refused write, `reads` is therefore what the last
  // accepted one left: "[4;x]" fails at its second entry and the list stays "[1;2;3]", without the
  // 4.
  struct Case {
    const char *path, *value, *result, *reads;
  } cases[] = {
      {"history[1].Dist", "[1;2;3]", "ok", "[1;2;3]"},
      {"history[1].Dist", "[4;x]", "error: entry 1: not a number: x", "[1;2;3]"},  // nothing written
      {"history[1].Dist", "4,5", "error: a whole list is written [v1;v2;...] ([] for none), got 4,5", "[1;2;3]"},
      {"history[1].Dist", "[]", "ok", "[]"},
      {"marks", "[D;null]", "ok", "[D;null]"},
      {"marks", "[D;Nowhere]", "error: entry 1: no object at Nowhere", "[D;null]"},
      {"history", "[]", "ok", "[]"},  // records cannot be written from text, but a list of none can
      {"turn", "0,90,0", "ok", "0,90,0"},
      {"turn", "0,0,0.7071068,0.7071068", "ok", "0,0,90"},
      {"turn", "0,0,0,2", "ok", "0,0,0"},  // kept as a rotation: scaled to length 1
      {"turn", "0,0,0,0", "error: a rotation quaternion cannot be 0,0,0,0", "0,0,0"},
      {"clip", "Ring", "ok", "Ring"},
      {"clip", "NoSuchClip", "error: no clip named NoSuchClip", "Ring"},
      {"clip", "null", "ok", "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(dial, c.path, c.value), c.result) << c.path << " " << c.value;
    std::string error, got;
    // FormatEntries writes a list out in full, where FormatValue gives only its count, such as
    // "#2".
    ASSERT_TRUE(WithField(dial, c.path, [&](const FieldHandle& h) { got = FormatEntries(h); }, error)) << error;
    EXPECT_EQ(got, c.reads) << c.path << " " << c.value;
  }

  // The table above left no rotation and never touched stats.Dist, so the comparisons get known
  // values first.
  Write(dial, "turn", "0,90,0");
  Write(dial, "history", "[]");
  Write(dial, "stats.Dist", "[0.5;1.5]");
  // Tells a comparison that does not hold from a text that cannot be read: both give false, but
  // only the second sets an error. A quaternion and its negative are the same rotation, and 450
  // degrees is 90 plus a full turn, so both match.
  struct Compare {
    const char *path, *expected;
    bool holds;
    const char* error;
  } compares[] = {
      {"turn", "0,0.7071068,0,0.7071068", true, ""},
      {"turn", "0,-0.7071068,0,-0.7071068", true, ""},  // the same rotation
      {"turn", "0,0,0,1", false, ""},
      {"turn", "0,450,0", true, ""},  // Euler angles modulo 360
      {"stats.Dist", "[0.5;1.5]", true, ""},
      {"stats.Dist", "[0.5]", false, ""},
      {"stats.Dist", "#2", true, ""},
      {"stats.Dist", "[0.5;y]", false, "entry 1: not a number to compare with: y"},
      {"stats.Dist", "#x", false, "a count is written #N, got #x"},
      {"stats.Dist", "2", false, "a list is compared as #N or [v1;v2;...], got 2"},
      {"Level", "high", false, "not a number to compare with: high"},
      {"Level", "<x", false, "not a number to compare with: <x"},
      {"response", "Sideways", false, "not a number or a value name to compare with: Sideways"},
      {"Offset", "1,2", false, "not a vector x,y,z to compare with: 1,2"},
  };
  for (const Compare& c : compares) {
    // Fresh for each row, so an empty text means that this comparison had no complaint.
    std::string error;
    bool holds = false;
    // The tolerance of 1e-4 covers the rounding in texts such as 0.7071068.
    ASSERT_TRUE(WithField(dial, c.path, [&](const FieldHandle& h) { holds = ValueMatches(h, c.expected, 1e-4, false, error); }, error));
    EXPECT_EQ(holds, c.holds) << c.path << " " << c.expected;
    EXPECT_EQ(error, c.error) << c.path << " " << c.expected;
  }
}

TEST_F(Reflection, OutParametersTakeNoArgumentText) {
  auto* dial = rt.CreateGameObject("D")->AddComponent<Dial>();
  // The two points are 3 and 4 apart along x and y, so the distance is 5.
  const std::vector<std::string> ends{"0,0,0", "3,4,0"};
  std::string error;
  EXPECT_TRUE(rt.CallEntryPoint(dial, "Measure", ends, &error)) << error;
  EXPECT_EQ(dial->measured, 5.0f);
  // The C++ method has three parameters, yet a third text is refused, because the out parameter
  // does not count as an argument.
  const std::vector<std::string> three{"0,0,0", "3,4,0", "1"};
  EXPECT_FALSE(rt.CallEntryPoint(dial, "Measure", three, &error));
  EXPECT_EQ(error, "Dial.Measure: takes 2 argument(s), got 3");
  const std::vector<std::string> flat{"0,0", "3,4,0"};
  EXPECT_FALSE(rt.CallEntryPoint(dial, "Measure", flat, &error));
  EXPECT_EQ(error, "Dial.Measure: not a vector x,y,z: 0,0");
}

// An overload is chosen by the number of arguments, then by what the texts read as.
TEST_F(Reflection, OverloadsAreChosenByArgumentCountThenByWhatTheTextsReadAs) {
  auto* turret = rt.CreateGameObject("T")->AddComponent<Turret>();
  // "4" reads only as an integer and "true" only as a boolean. Any text reads as a string, so "1"
  // and "2" fit both (float, float) and (string, float), and the call is refused as ambiguous.
  // "left" is no number, which leaves one overload.
  struct Case {
    std::vector<std::string> args;
    const char* result;  // the overload called, or the error
  } cases[] = {
      {{}, "()"},
      {{"4"}, "(int)"},
      {{"true"}, "(bool)"},
      {{"left", "2"}, "(string, float)"},
      {{"x"}, "Turret.Aim: none of its 2 overloads of 1 argument(s) reads them (not an integer: x; not a boolean: x)"},
      {{"1", "2"}, "Turret.Aim: ambiguous: the arguments read as 2 of its overloads of 2 argument(s)"},
      {{"1", "2", "3"}, "Turret.Aim: its overloads take 0, 1 or 2 argument(s), got 3"},
  };
  for (const Case& c : cases) {
    // Emptied for each row so that the overload of the row before cannot pass for this one.
    turret->aimed.clear();
    std::string error;
    const bool called = rt.CallEntryPoint(turret, "Aim", c.args, &error);
    EXPECT_EQ(called ? turret->aimed : error, c.result) << testing::PrintToString(c.args);
  }
  // A delayed call and a binding without arguments take the overload that takes none.
  turret->aimed.clear();
  turret->Invoke("Aim", 0);
  // Even with a delay of 0 the call is looked for only after a frame has run.
  Frames(1);
  EXPECT_EQ(turret->aimed, "()");
}

TEST_F(Reflection, OneTableAnEntryEachAndEntryPointsOfBases) {
  auto* legacy = rt.CreateGameObject("L")->AddComponent<Legacy>();
  auto* dial = rt.CreateGameObject("D")->AddComponent<Dial>();
  const TypeDescriptor& type = legacy->descriptor();
  EXPECT_EQ(&type, &rt.CreateGameObject("L2")->AddComponent<Legacy>()->descriptor()) << "built once per type";
  EXPECT_NE(&type, &dial->descriptor());
  EXPECT_EQ(type.fieldCount(), 3u) << "reading, count, twice: the base's fields once, though Legacy runs Gauge's Reflect too";
  EXPECT_EQ(type.methodCount(), 2u) << "Calibrate and Bump: the base's entry point once, not as an overload of itself";
  std::vector<std::string> two{"2"};
  // The text "2" is read as the int that Bump takes: 3 + 2 = 5.
  EXPECT_TRUE(rt.CallEntryPoint(legacy, "Bump", two));
  EXPECT_EQ(legacy->count, 5);
  // Dial's own Reflect() lists only Reset and Measure, so Calibrate is found through its base.
  EXPECT_TRUE(rt.CallEntryPoint(dial, "Calibrate", {}));
  EXPECT_EQ(dial->reading, 1.0f);
  std::string error;
  EXPECT_FALSE(rt.CallEntryPoint(dial, "Bump", {}, &error));
  EXPECT_EQ(error, "Dial has no entry point Bump");
  // The dump joins the type's table with the fields that only this object has, so Speed appears
  // although fieldCount() leaves it out.
  nlohmann::json dump = DumpFields(legacy);
  for (const char* name : {"reading", "count", "twice", "Speed"}) EXPECT_TRUE(dump.contains(name)) << name;
}

class EngineFields : public testkit::PhysicsScene {
 protected:
  std::string Write(Component* c, const std::string& path, const std::string& value) {
    std::string error;
    bool wrote = false;
    // No resolver is passed, so this version is meant for values that name no object, such as
    // numbers, booleans and vectors.
    if (!WithField(c, path, [&](const FieldHandle& h) { wrote = WriteValue(h, value, nullptr, error); }, error) || !wrote)
      return "error: " + error;
    return "ok";
  }
  float ReadFloat(Component* c, const std::string& path) {
    // Comes back unchanged if the path leads nowhere. The cast below does not check the type, so
    // the path must name a float.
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
  // Taken before the write so that the refusal can be shown to add exactly one log line.
  size_t logged = env.log.lines().size();
  // "ok" says that the text was read and handed to the setter, not that the setter accepted the
  // value.
  EXPECT_EQ(Write(rb, "mass", "-3"), "ok");
  EXPECT_EQ(rb->mass(), 1.0f) << "SetMass refuses a mass that is not positive";
  EXPECT_EQ(env.log.lines().size(), logged + 1);
  EXPECT_EQ(Write(rb, "mass", "3"), "ok");
  EXPECT_EQ(ReadFloat(rb, "mass"), 3.0f);

  // A box grown by name is what the next query sees.
  GameObject* wall = Object("Wall", {0, 0, 10});
  // Centred on x = 0 and 1 wide, the box reaches x = 0.5, so a ray along x = 3 misses it. At a
  // width of 8 it reaches x = 4 and the same ray hits.
  auto* box = Box(wall, {1, 1, 1});
  Frames(1);
  EXPECT_FALSE(Physics::Raycast({3, 0, 0}, {0, 0, 1}, 20));
  EXPECT_EQ(Write(box, "size", "8,1,1"), "ok");
  // A frame runs between the change and the query, as before the first ray.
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
  // A flat name for a value that lies one level down, in forwardFriction.
  EXPECT_EQ(Write(wheel, "forwardStiffness", "2"), "ok");
  EXPECT_EQ(wheel->forwardFriction.stiffness, 2.0f);
  // A mesh collider's centre is the middle of its mesh's bounds.
  auto* ramp = Object("Ramp", {0, 0, 40})->AddComponent<MeshCollider>();
  auto slope = std::make_shared<CollisionMesh>();
  // The bounds run from 0 to 4, 0 to 2 and 0 to 6, so their middle is 2,1,3. The average of the
  // three vertices would be another point, which is how the two are told apart.
  slope->vertices = {{0, 0, 0}, {4, 0, 0}, {0, 2, 6}};
  slope->triangles = {0, 1, 2};
  ramp->SetSharedMesh(slope);
  std::string error, centre;
  WithField(ramp, "center", [&](const FieldHandle& h) { centre = FormatValue(h); }, error);
  EXPECT_EQ(centre, "2,1,3") << error;

  // Moving a parent by name moves what hangs below it.
  EXPECT_EQ(Write(car->transform(), "position.x", "30"), "ok");
  // The wheel's local x is 0, so its world x equals the car's.
  EXPECT_NEAR(wheel->transform()->position().x, 30.0f, 1e-5f);
}

// Every field the platform components promise to scenario files answers by that name.
TEST_F(EngineFields, ThePlatformComponentsAnswerByTheirPromisedNames) {
  GameObject* go = Object("Piece");
  auto* anim = go->AddComponent<Animator>();
  // Each parameter becomes a field of this animator under its own name, so both must be added
  // before the table below asks for them.
  anim->AddParameter("Speed", AnimatorControllerParameterType::Float);
  anim->AddParameter("Shoot", AnimatorControllerParameterType::Trigger);
  // The audio source, particle system, renderer, animator and camera share one object, while each
  // collider has its own. The last camera path asks for index 31, so the list must hold at least
  // 32 entries.
  struct Case {
    Component* c;
    std::vector<const char*> fields;
  } cases[] = {
      {Box(Object("B"), {1, 1, 1}), {"enabled", "isTrigger", "center", "size"}},
      {Sphere(Object("S"), 1), {"enabled", "isTrigger", "center", "radius"}},
      {Object("C")->AddComponent<CapsuleCollider>(), {"enabled", "isTrigger", "center", "radius", "height"}},
      {Object("M")->AddComponent<MeshCollider>(), {"enabled", "isTrigger", "center"}},
      {Object("W")->AddComponent<WheelCollider>(),
       {"enabled", "motorTorque", "brakeTorque", "steerAngle", "forwardStiffness", "sidewaysStiffness", "isGrounded",
        "radius", "suspensionDistance", "rpm"}},
      {go->AddComponent<AudioSource>(), {"clip", "volume", "pitch", "loop", "isPlaying"}},
      {go->AddComponent<ParticleSystem>(), {"isPlaying", "isEmitting", "rateOverTime", "startColor", "emitCount"}},
      {go->AddComponent<Renderer>(), {"enabled", "materials"}},
      {anim,
       {"Speed", "Shoot", "IKPosition.LeftHand", "IKPosition.RightHand", "IKPosition.LeftFoot", "IKPosition.RightFoot",
        "IKWeight.LeftHand", "IKWeight.RightHand", "IKWeight.LeftFoot", "IKWeight.RightFoot"}},
      {go->AddComponent<Camera>(), {"enabled", "farClipPlane", "layerCullDistances", "layerCullDistances[31]"}},
  };
  for (const Case& c : cases)
    for (const char* field : c.fields) {
      std::string error;
      // Only whether the path resolves is checked; the callback leaves the value alone.
      EXPECT_TRUE(WithField(c.c, field, [](const FieldHandle&) {}, error)) << c.c->TypeName() << "." << field << ": " << error;
    }
  // Time is reached by its type name alone, since no component instance carries these fields.
  for (const char* field : {"timeScale", "deltaTime", "fixedDeltaTime", "time"}) {
    std::string error;
    EXPECT_TRUE(WithStaticField(*FindStaticType("Time"), field, [](const FieldHandle&) {}, error)) << field << error;
  }
  std::string error, volume;
  AudioSource* source = go->GetComponent<AudioSource>();
  EXPECT_EQ(Write(source, "volume", "3.5"), "ok");
  WithField(source, "volume", [&](const FieldHandle& h) { volume = FormatValue(h); }, error);
  EXPECT_EQ(volume, "3.5") << "a volume reads back as written, uncapped";
}

}  // namespace
}  // namespace qm::test
