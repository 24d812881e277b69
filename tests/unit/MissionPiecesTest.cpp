// A mission's end point ends the running mission only for the avatar or the player's vehicle and
// only when it is an end point; a checkpoint logs "Activate" and calls its subscribers for
// anything that enters.
#include "engine/core/Log.h"
#include "game/Checkpoint.h"
#include "game/Detection.h"
#include "game/MyGameManager.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

// Moves a tagged body into a trigger volume and looks at what the volume's component did: cleared
// the manager's MissionContinueCheck, or wrote a log line and called its listeners. The manager
// sits on an inactive object, so SetUp publishes it through the static Instance by hand. That
// pointer outlives the scene, and TearDown clears it so that no later test finds a dead manager.
class MissionPieces : public testkit::PhysicsScene {
 protected:
  void SetUp() override {
    GameObject* holder = Object("MyGameManager");
    holder->SetActive(false);  // its start-up is not under test
    gm = holder->AddComponent<MyGameManager>();
    MyGameManager::Instance = gm;
  }
  void TearDown() override { MyGameManager::Instance = nullptr; }
  GameObject* Volume(const std::string& name, Vector3 at) {
    GameObject* v = Object(name, at);
    Box(v, {4, 4, 4})->SetIsTrigger(true);
    return v;
  }
  // The mover spends a frame 20 units away before it jumps in, so the volume sees an entry and not
  // a body that was there from the start. It is destroyed and given a frame to go, leaving the
  // scene clear for the next entry.
  void Enter(const std::string& tag, Vector3 at) {
    GameObject* mover = Object("Mover", at + Vector3{0, 0, 20});
    mover->tag = tag;
    Box(mover, {1, 1, 1});
    mover->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Frames(1);
    mover->transform()->SetPosition(at);
    Frames(2);
    Destroy(mover);
    Frames(1);
  }
  int Logged(const std::string& text) const {
    int n = 0;
    for (const LogLine& l : env.log.lines()) n += l.text == text;
    return n;
  }
  MyGameManager* gm = nullptr;
};

TEST_F(MissionPieces, AnEndPointEndsTheMissionForTheAvatarOrThePlayersVehicleOnly) {
  struct Case {
    const char* tag;
    bool endPoint;
    bool ends;
  } cases[] = {{"Player", true, true},   {"PlayerCar", true, true}, {"AiCar", true, false},
               {"Untagged", true, false}, {"Player", false, false}, {"PlayerCar", false, false}};
  float x = 0;
  for (const Case& c : cases) {
    // Volumes of earlier rows stay in the scene; 30 units between them keep a mover inside its
    // own.
    x += 30;
    Volume("EndPoint", {x, 2, 0})->AddComponent<Detection>()->IsThisEndPoint = c.endPoint;
    gm->MissionContinueCheck = true;
    Enter(c.tag, {x, 2, 0});
    EXPECT_EQ(!gm->MissionContinueCheck, c.ends) << c.tag << (c.endPoint ? " at an end point" : " at a plain volume");
  }
}

TEST_F(MissionPieces, ACheckpointLogsAndCallsItsSubscribersForAnything) {
  auto* checkpoint = Volume("Checkpoint0", {0, 2, 0})->AddComponent<Checkpoint>();
  Enter("Untagged", {0, 2, 0});
  EXPECT_EQ(Logged("Activate"), 1) << "no subscriber: the log line only";
  int calls = 0;
  checkpoint->CheckpointActivated.AddListener([&] { ++calls; });
  Enter("AiCar", {0, 2, 0});
  EXPECT_EQ(calls, 1);
  // The count covers the whole log: one line from each of the two entries.
  EXPECT_EQ(Logged("Activate"), 2);
}

}  // namespace
}  // namespace qm
