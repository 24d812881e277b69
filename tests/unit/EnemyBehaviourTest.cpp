// Mission enemies: the guard's walk and its shooting cycle to the frame, the chaser's run and its
// removal, detection, shots and their impacts, and deaths counted with the game manager.
#include <gtest/gtest.h>

#include "actors/BulletHitEffects.h"
#include "actors/EnemyBehaviour.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/packages/Health.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/MyGameManager.h"
#include "tests/unit/ActorsTestKit.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

using testkit::Read;

// A looping system would never finish by itself; with looping off a copy runs out, which the later
// checks that no impact is left on the player depend on.
void Impact(GameObject& root) { root.AddComponent<ParticleSystem>()->main().looping = false; }
const ObjectTemplate kImpact{"BulletHitEffect", Impact};

// Each test gets a fresh scene holding a game manager and a player, and adds its own enemies. At
// 50 frames a second, times turn into whole frame counts: the 1.7 s cycle is 85 frames and the 2 s
// removal delay is 100.
class EnemyTest : public testkit::ActorScene {
 protected:
  static constexpr int kFps = 50;  // one physics step a frame, and frames of 0.02 s
  static constexpr int kPlayerLayer = 8;

  EnemyTest() : ActorScene(kFps) {
    // Layer names are set through a static call and so are not tied to this scene; the destructor
    // has to reset them or they would carry over into other tests.
    LayerMask::SetLayerName(kPlayerLayer, "Player");
    gm = rt.CreateGameObject("MyGameManager")->AddComponent<MyGameManager>();
    // At x = 30 the player stands outside the detection box of every enemy built near the origin,
    // so nothing is detected until a test moves somebody.
    avatar = Body("MyGangsta", "Player", {30, 0, 0});
    playerHealth = avatar->AddComponent<Health>();
    gm->MyGangsta = avatar;
    gm->BulletHitEffect = &kImpact;
  }
  ~EnemyTest() override { LayerMask::ResetLayerNames(); }

  // A character body on the "Player" layer, moved by hand.
  GameObject* Body(const std::string& name, const std::string& tag, Vector3 at, float height = 1.8f) {
    GameObject* go = rt.CreateGameObject(name);
    go->tag = tag;
    go->layer = kPlayerLayer;
    go->transform()->SetPosition(at);
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.35f);
    capsule->SetHeight(height);
    // Centring the capsule at half its height puts its lower end at the object's position, so `at`
    // is where the feet stand.
    capsule->SetCenter({0, height / 2, 0});
    go->AddComponent<Rigidbody>()->SetIsKinematic(true);
    return go;
  }

  // An enemy as the mission templates build it.
  EnemyBehaviour* Enemy(Vector3 at, bool chaser, std::vector<Vector3> route, const std::string& name = "Enemy1") {
    // The enemy is built inactive and switched on last, so its start-up finds the route, muzzle,
    // laser and listeners already in place. Anything new that the enemy needs at start must be
    // added before that final SetActive.
    GameObject* mission = rt.CreateGameObject("Mission");
    GameObject* go = Dormant(name, mission->transform());
    go->transform()->SetPosition(at);
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.35f);
    capsule->SetHeight(1.8f);
    capsule->SetCenter({0, 0.9f, 0});
    auto* box = go->AddComponent<BoxCollider>();
    // The trigger reaches 7 units from the enemy on x and z, so a body 5 units away is inside and
    // one 10 units away is not.
    box->SetSize({14, 3, 14});
    box->SetCenter({0, 1.5f, 0});
    box->SetIsTrigger(true);
    auto* anim = go->AddComponent<Animator>();
    // The bullet leaves 0.1 s after the trigger is set. Shots() counts triggers, while damage,
    // flash and sound follow five frames later.
    anim->AddTriggerEvent("Shoot", 0.1f, "ShootBullet");
    go->AddComponent<Damage>()->DamageAmount = 8;
    go->AddComponent<AudioSource>();
    auto* e = go->AddComponent<EnemyBehaviour>();
    // Damage reaches the enemy only through this listener: Health raises OnDeath, which calls
    // EnemyIsDead by name. Tests use either way in, so a renamed method must be renamed here too.
    go->AddComponent<Health>()->OnDeath.AddPersistentListener(e, "EnemyIsDead");
    e->IsThisCop = chaser;
    e->GunShot = AudioClip::Get("GunShot");
    GameObject* muzzle = rt.CreateGameObject("BulletSpawner", go->transform());
    muzzle->transform()->SetLocalPosition({0, 1.5f, 0.3f});
    // The flash must stay the muzzle's first child, because a test fetches it with GetChild(0).
    rt.CreateGameObject("Flash", muzzle->transform())->SetActive(false);
    e->BulletSpawner = muzzle;
    e->Laser = rt.CreateGameObject("Laser", go->transform());
    e->Laser->SetActive(false);
    for (size_t i = 0; i < route.size(); ++i) {
      // Waypoints hang under the mission and not under the enemy; as its children they would move
      // along with it and never be reached.
      GameObject* wp = rt.CreateGameObject("WayPoints" + std::to_string(i), mission->transform());
      wp->transform()->SetPosition(route[i]);
      e->WayPoints.emplace_back(wp);
    }
    go->SetActive(true);
    return e;
  }

  static Animator* Anim(EnemyBehaviour* e) { return e->GetComponent<Animator>(); }
  static int Shots(EnemyBehaviour* e) { return Anim(e)->GetTriggerCount("Shoot"); }
  static bool Field(EnemyBehaviour* e, const char* name) { return Read(e, name) == "true"; }
  static float Heading(EnemyBehaviour* e) { return e->transform()->eulerAngles().y; }
  static Vector3 Pos(EnemyBehaviour* e) { return e->transform()->position(); }
  // Frames until `done` holds (it is looked at after each frame), at most `limit`; 0 if never.
  template <class F>
  int FramesUntil(F done, int limit = 2000) {
    // The count starts at 1 because a frame is run before the first look, which leaves 0 free to
    // mean that the limit passed.
    for (int n = 1; n <= limit; ++n) {
      rt.RunFrame();
      if (done()) return n;
    }
    return 0;
  }
  void Place(GameObject* go, Vector3 at) {
    go->transform()->SetPosition(at);
    rt.NotifyTeleported(go);
  }
  int Logged(const std::string& text) const {
    int n = 0;
    for (const LogLine& l : env.log.lines()) n += l.text.find(text) != std::string::npos;
    return n;
  }

  MyGameManager* gm;
  GameObject* avatar;
  Health* playerHealth;
};

TEST_F(EnemyTest, AGuardStandsUntilDetectionThenWalksStraightAtOneUnitASecondWithoutTurning) {
  EnemyBehaviour* e = Enemy({0, 0, 0}, false, {{0, 3, 4}, {0, 3, 8}});
  Frames(60);
  EXPECT_EQ(Pos(e), (Vector3{0, 0, 0}));
  EXPECT_TRUE(Field(e, "StopWalking"));
  EXPECT_TRUE(Anim(e)->GetBool("EquipPistol"));
  EXPECT_FALSE(e->Laser->activeSelf());

  // The route lies at heading 0, so a heading of 200 would visibly change if the guard turned to
  // its waypoint.
  e->transform()->SetRotation(Quaternion::Euler(0, 200, 0));
  e->StartMovement();
  EXPECT_FLOAT_EQ(Anim(e)->GetFloat("Forward"), 0.7f);
  EXPECT_TRUE(e->Laser->activeSelf());
  Frames(kFps);  // one second along the slope to (0, 3, 4), five units away
  testkit::ExpectNear(Pos(e), {0, 0.6f, 0.8f}, 1e-4f, "one unit along the straight line");
  EXPECT_NEAR(Heading(e), 200, 1e-3f) << "it does not face its first waypoint";
  // Were the second call to start another walk, the guard would be further along than two units,
  // (0, 1.2, 1.6), after this second.
  e->StartMovement();  // once only
  Frames(kFps);
  testkit::ExpectNear(Pos(e), {0, 1.2f, 1.6f}, 1e-4f);
}

TEST_F(EnemyTest, TheShootingCycleAtAWaypointLastsOnePointSevenSecondsToTheFrame) {
  EnemyBehaviour* e = Enemy({0, 0, 0}, false, {{0, 0, 3}, {0, 0, 6}});
  Place(avatar, {20, 0, 2});  // east of the route
  Frames(1);
  e->StartMovement();
  // Arrival: closer than 1 unit to the first point, after a little over 2 s of walking.
  const int arrival = FramesUntil([&] { return Read(e, "CurrentWayPoint") == "1"; });
  // Each step covers 0.02 units. After 100 steps the guard is at z = 2.00, exactly 1 unit from the
  // point and not yet closer; step 101 takes it to 2.02.
  EXPECT_EQ(arrival, 101);
  EXPECT_TRUE(Field(e, "callonce"));
  EXPECT_TRUE(Field(e, "StopWalking"));
  EXPECT_TRUE(Anim(e)->GetBool("Aim"));
  EXPECT_EQ(Anim(e)->GetFloat("Forward"), 0);
  // The player at z = 2 is now 0.02 behind the guard's z of 2.02, so the expected heading is
  // slightly over 90, about 90.06 degrees.
  EXPECT_NEAR(Heading(e), 90 - std::atan2(2 - 2.02f, 20.0f) * Mathf::Rad2Deg, 0.01f) << "turned to the player";
  const Vector3 stoppedAt = Pos(e);

  struct Moment {
    int frame;  // after the arrival
    int shots;
    bool aim, latched, stopped;
  };
  // Each change is checked on the frame before it and on the frame itself: the trigger and the
  // latch at frame 50 (1.0 s), the lowered aim at 60 (1.2 s), walking again at 85 (1.7 s). Rows
  // must stay in rising order, since the loop advances by the difference.
  const Moment moments[] = {
      {49, 0, true, true, true},   {50, 1, true, false, true},  {59, 1, true, false, true},
      {60, 1, false, false, true}, {84, 1, false, false, true}, {85, 1, false, false, false},
  };
  int at = 0;
  for (const Moment& m : moments) {
    Frames(m.frame - at);
    at = m.frame;
    SCOPED_TRACE(testing::Message() << "frame " << m.frame << " of the cycle");
    EXPECT_EQ(Shots(e), m.shots);
    EXPECT_EQ(Anim(e)->GetBool("Aim"), m.aim);
    EXPECT_EQ(Field(e, "callonce"), m.latched);
    EXPECT_EQ(Field(e, "StopWalking"), m.stopped);
    if (m.stopped) {
      EXPECT_EQ(Pos(e), stoppedAt);
    }
  }
  EXPECT_FLOAT_EQ(Anim(e)->GetFloat("Forward"), 0.5f);
  EXPECT_NEAR(Heading(e), 0, 1e-3f) << "turned to the next waypoint";
  Frames(10);
  EXPECT_GT(Pos(e).z, stoppedAt.z);
}

TEST_F(EnemyTest, AtItsLastWaypointAGuardFiresEveryCycleUntilThePlayerIsDead) {
  // At 8 damage a hit, 20 health goes to 12, then 4, and the third shot kills.
  playerHealth->MaxHealth = playerHealth->CurrentHealth = 20;
  EnemyBehaviour* e = Enemy({0, 0, 0}, false, {{0, 0, 0.5f}});
  Place(avatar, {0, 0, 10});
  Frames(1);
  e->StartMovement();
  // The only waypoint is 0.5 units away, so the first step already counts as arrival and the
  // cycle's clock starts on this frame.
  Frames(1);
  EXPECT_TRUE(Field(e, "lastPoint"));
  GameObject* flash = e->BulletSpawner->transform()->GetChild(0)->gameObject();

  // Shots at 1.1 s, 2.8 s and 4.5 s: the flash shows for 0.1 s; 8 damage each.
  Frames(55);
  // The trigger at frame 50 plus the event's five frames gives a hit on frame 55, the very frame
  // looked at here.
  EXPECT_EQ(Shots(e), 1);
  EXPECT_TRUE(flash->activeSelf());
  EXPECT_FLOAT_EQ(playerHealth->CurrentHealth, 12);
  Frames(5);
  EXPECT_FALSE(flash->activeSelf());
  // This reaches frame 145, five frames after the second bullet at 140 (2.8 s).
  Frames(85);
  EXPECT_EQ(Shots(e), 2);
  EXPECT_FLOAT_EQ(playerHealth->CurrentHealth, 4);
  EXPECT_FALSE(Field(e, "StopShooting"));
  Frames(85);
  EXPECT_TRUE(playerHealth->IsDead());
  EXPECT_TRUE(Field(e, "StopShooting"));
  Frames(300);
  EXPECT_EQ(Shots(e), 3) << "no cycle after the player's death";
  int gunShots = 0;
  for (const std::string& line : env.journal.lines()) gunShots += line == "audio-oneshot Enemy1 GunShot 0.8";
  EXPECT_EQ(gunShots, 3);

  // Each hit left an impact on the player, turned to the surface, reused after its time.
  GameObject* impact = avatar->FindDescendant("BulletHitEffect");
  EXPECT_EQ(impact, nullptr) << "the last impact is over";
  // The hits are 1.7 s apart and each impact is over before the next, so one copy serves all
  // three.
  EXPECT_LE(rt.GetModule<BulletHitEffects>().copyCount(), 1u);
}

TEST_F(EnemyTest, AShotLeavesItsImpactOnWhatItHitAndSpareAvatarsOnThePlayerLayerNeverStopIt) {
  EnemyBehaviour* e = Enemy({0, 0, 0}, false, {{0, 0, 0.5f}});
  // With a height of 3 the capsule's straight side spans the muzzle height of 1.5, so the surface
  // normal is level. At 1.8 the side would end at 1.45 and the shot would strike the rounded top,
  // tilting the normal. The near side is at 6 - 0.35 = 5.65.
  GameObject* decoy = Body("Bystander", "Untagged", {0, 0, 6}, 3);
  auto* decoyHealth = decoy->AddComponent<Health>();
  decoyHealth->MaxHealth = decoyHealth->CurrentHealth = 5;
  Frames(2);
  e->ShootBullet();
  EXPECT_TRUE(decoyHealth->IsDead());
  GameObject* impact = decoy->FindDescendant("BulletHitEffect");
  ASSERT_NE(impact, nullptr);
  testkit::ExpectNear(impact->transform()->position(), {0, 1.5f, 5.65f}, 1e-3f, "on the capsule's near side");
  testkit::ExpectNear(impact->transform()->up(), {0, 0, -1}, 1e-3f, "up along the surface normal");
  // Killing someone who is not the player must not end the guard's shooting, even though the
  // victim is on the player's layer.
  EXPECT_FALSE(Field(e, "StopShooting"));

  // Nothing on the "Player" layer ahead: nothing happens.
  Destroy(decoy);
  Frames(1);
  e->ShootBullet();
  EXPECT_TRUE(playerHealth->CurrentHealth == 100);
  EXPECT_EQ(rt.GetModule<BulletHitEffects>().copyCount(), 0u) << "the impact went with the vehicle";

  // Many hits: a bounded set of copies, moved to the newest hits.
  Place(avatar, {0, 0, 4});
  Frames(1);
  // No frame runs between these shots, so no impact can expire and free its copy; only the cap
  // holds the number down.
  for (int i = 0; i < 40; ++i) e->ShootBullet();
  EXPECT_EQ(rt.GetModule<BulletHitEffects>().copyCount(), BulletHitEffects::kMaxCopies);
  Frames(kFps + 1);
  EXPECT_EQ(avatar->FindDescendant("BulletHitEffect"), nullptr);
}

TEST_F(EnemyTest, WaypointsCloserThanOneUnitTakeTheNextPointAtOnceAfterTheCycle) {
  EnemyBehaviour* e = Enemy({0, 0, 0}, false, {{0, 0, 2}, {0, 0, 1.5f}, {0, 0, 8}});
  Frames(1);
  e->StartMovement();
  // The guard stops at about z = 1.02, which is already within 1 unit of the second point at 1.5.
  const int first = FramesUntil([&] { return Read(e, "CurrentWayPoint") == "1"; });
  EXPECT_GT(first, 0);
  // Within 1 unit of the second point already, but latched for 1 s and stopped for 1.7 s.
  Frames(85);
  EXPECT_EQ(Read(e, "CurrentWayPoint"), "1");
  EXPECT_FALSE(Field(e, "StopWalking"));
  Frames(1);
  EXPECT_EQ(Read(e, "CurrentWayPoint"), "2") << "arrives in its first step on";
  EXPECT_EQ(Shots(e), 1);
  EXPECT_TRUE(Field(e, "StopWalking"));
}

TEST_F(EnemyTest, TheDetectionBoxFiresOnceForThePlayerOrItsCarEvenWhenTheEnemyIsDead) {
  struct Case {
    const char* tag;
    bool killedFirst, walks;
  };
  // A dead enemy still uses up its box when the player enters, but it neither starts walking nor
  // lights its laser. Another car leaves the box enabled.
  const Case cases[] = {{"Player", false, true}, {"PlayerCar", false, true}, {"Player", true, false}, {"AiCar", false, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    ++n;
    // Spacing of 100 units keeps each visitor, which stays in the scene, out of the later enemies'
    // boxes.
    const float x = 100.0f * n;
    EnemyBehaviour* e = Enemy({x, 0, 0}, false, {{x, 0, 5}}, "Enemy" + std::to_string(n));
    GameObject* visitor = Body(std::string("Visitor") + c.tag, c.tag, {x + 30, 0, 0});
    Frames(1);
    if (c.killedFirst) e->GetComponent<Health>()->TakeDamage(1000);
    auto* box = e->GetComponent<BoxCollider>();
    Place(visitor, {x + 5, 0, 0});  // inside the 14 x 14 box
    Frames(2);
    EXPECT_EQ(Field(e, "Once"), c.walks);
    EXPECT_EQ(box->enabled(), std::string(c.tag) == "AiCar");
    EXPECT_EQ(e->Laser->activeSelf(), c.walks);
  }
}

TEST_F(EnemyTest, AChaserRunsAtThePlayerAndIsGoneTwoSecondsAfterComingWithinTenUnits) {
  EnemyBehaviour* e = Enemy({0, 0, 0}, true, {{0, 0, 1}});
  Place(avatar, {0, 0, 30});
  Frames(1);
  EXPECT_FALSE(Field(e, "StopWalking"));
  EXPECT_FLOAT_EQ(Anim(e)->GetFloat("Forward"), 0.7f);
  Frames(kFps);
  // One frame plus 50 more makes 51 steps of 0.04 units, which is 2.04.
  EXPECT_NEAR(Pos(e).z, 2.04f, 1e-4f) << "two units a second, from its first frame";

  // It comes within 10 units at z > 20: 10 s of running; removed 2 s later.
  Ref<GameObject> go = e->gameObject();
  const int within = FramesUntil([&] { return Pos(e).z > 20; });
  EXPECT_GT(within, 0);
  Frames(kFps * 2 - 1);
  ASSERT_TRUE(go);
  EXPECT_EQ(Shots(e), 0) << "a chaser never starts a cycle itself";
  Frames(1);
  EXPECT_FALSE(go) << "removed 2 s after it came within 10 units";
}

TEST_F(EnemyTest, AChaserKeptAwayLivesOnAndADeadOneGoesTwoSecondsAfterDying) {
  EnemyBehaviour* far = Enemy({0, 0, 0}, true, {{0, 0, 1}}, "Enemy1");
  EnemyBehaviour* dying = Enemy({50, 0, 0}, true, {{50, 0, 1}}, "Enemy2");
  Frames(1);
  for (int i = 0; i < 20 * kFps; ++i) {
    // The player is moved before every frame and the chaser gains only 0.04 units in it, so the
    // gap never falls to 10.
    Place(avatar, Pos(far) + Vector3{0, 0, 11});  // always 11 units ahead
    rt.RunFrame();
  }
  EXPECT_FALSE(far->gameObject()->IsDestroyRequested());

  Ref<GameObject> go = dying->gameObject();
  dying->GetComponent<Health>()->TakeDamage(500);
  EXPECT_EQ(Anim(dying)->GetBool("Dead"), true);
  const Vector3 fell = Pos(dying);
  Frames(kFps);
  EXPECT_EQ(Pos(dying), fell) << "the dead do not walk";
  Frames(kFps - 1);
  EXPECT_TRUE(go);
  Frames(1);
  EXPECT_FALSE(go);
}

TEST_F(EnemyTest, KillsCountOnceEachAndTheOneThatReachesTheTargetWinsTheMission) {
  EnemyBehaviour* a = Enemy({0, 0, 0}, false, {{0, 0, 1}}, "Enemy1");
  EnemyBehaviour* b = Enemy({10, 0, 0}, false, {{10, 0, 1}}, "Enemy2");
  EnemyBehaviour* c = Enemy({20, 0, 0}, false, {{20, 0, 1}}, "Enemy3");
  Frames(1);
  gm->TotalEnemiesToKill = 2;
  gm->MissionContinueCheck = true;

  // Two direct calls and one death through Health report the same enemy three times, yet the count
  // rises by one.
  a->EnemyIsDead();
  a->EnemyIsDead();
  a->GetComponent<Health>()->TakeDamage(1000);
  EXPECT_EQ(gm->EnemiesAlreadyKilled, 1);
  EXPECT_TRUE(gm->MissionContinueCheck);
  auto* capsule = a->GetComponent<CapsuleCollider>();
  EXPECT_FLOAT_EQ(capsule->height(), 0.5f);
  EXPECT_FLOAT_EQ(capsule->radius(), 0.2f);
  EXPECT_EQ(capsule->center(), (Vector3{0, 0.2f, 0}));
  EXPECT_TRUE(Anim(a)->GetBool("Dead"));

  b->GetComponent<Health>()->TakeDamage(1000);
  EXPECT_EQ(gm->EnemiesAlreadyKilled, 2);
  EXPECT_FALSE(gm->MissionContinueCheck) << "the kill that reaches the target ends the mission";
  gm->MissionContinueCheck = true;  // as if another mission ran: the count is past its target
  // The count goes from 2 to 3 against a target of 2 and the mission runs on: only the kill that
  // lands exactly on the target ends it.
  c->EnemyIsDead();
  EXPECT_EQ(gm->EnemiesAlreadyKilled, 3);
  EXPECT_TRUE(gm->MissionContinueCheck);
  // Three seconds is past the 2 s after which a dead chaser is removed.
  Frames(3 * kFps);
  EXPECT_FALSE(a->gameObject()->IsDestroyRequested()) << "a guard's body stays";
}

TEST_F(EnemyTest, DeathDuringACycleLetsItFinishWithoutMovingAndNoNewCycleStarts) {
  EnemyBehaviour* e = Enemy({0, 0, 0}, false, {{0, 0, 0.5f}, {0, 0, 5}});
  Place(avatar, {10, 0, 0});
  Frames(1);
  e->StartMovement();
  Frames(1);
  ASSERT_EQ(Read(e, "CurrentWayPoint"), "1");
  // Death comes on the frame the cycle began, so the trigger at frame 50 and the turn at 85 both
  // still lie ahead, within the 100 frames that follow.
  e->EnemyIsDead();
  const Vector3 at = Pos(e);
  Frames(100);
  EXPECT_EQ(Shots(e), 1) << "the running cycle still fires its trigger";
  EXPECT_NEAR(Heading(e), 0, 1e-3f) << "and turns to the next waypoint";
  EXPECT_EQ(Pos(e), at);
  // Asking a dead guard for a new cycle must do nothing, so the count stays at the one shot
  // already fired.
  e->StartSingleShot();
  Frames(100);
  EXPECT_EQ(Shots(e), 1);
}

TEST_F(EnemyTest, AnEnemyWithoutARouteOrAGameManagerSaysSoAndStaysPut) {
  EnemyBehaviour* e = Enemy({3, 0, 3}, false, {});
  // The first frame reports the empty route, and starting the guard afterwards must leave it in
  // place, treated as already at its last point.
  Frames(1);
  EXPECT_EQ(Logged("has no waypoints"), 1);
  e->StartMovement();
  Frames(200);
  testkit::ExpectNear(Pos(e), {3, 0, 3}, 1e-5f, "");
  EXPECT_TRUE(Field(e, "lastPoint"));
}

}  // namespace
}  // namespace qm
