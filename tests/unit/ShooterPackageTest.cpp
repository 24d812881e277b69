// The shooter package's health, damage and weapons, and the scene events they raise: the death
// event raised once, blows that do not count, damage finding the health above a hit collider or a
// damage receiver, shots at the weapon's rate, the aim assist taking a near miss, pellets.
#include <string>
#include <vector>

#include "engine/core/SceneEvent.h"
#include "engine/packages/Damage.h"
#include "engine/packages/Health.h"
#include "engine/packages/Weapon.h"
#include "engine/packages/WeaponManager.h"
#include "tests/unit/PhysicsTestKit.h"

namespace qm {
namespace {

// A scene's handler of events: counts calls by name and keeps the last argument.
class Handler final : public Component {
  QM_COMPONENT(Handler)
 public:
  std::vector<std::string> calls;
  void Died() { calls.push_back("Died"); }
  void Hit(float amount) { calls.push_back("Hit " + std::to_string(static_cast<int>(amount))); }
  void Reflect(Reflector& r) override {
    r.Method("Died", this, &Handler::Died);
    r.Method("Hit", this, &Handler::Hit);
  }
};

class Shooter : public testkit::PhysicsScene {
 protected:
  void SetUp() override {
    handler = Object("Handler")->AddComponent<Handler>();
    Ground({200, 1, 200}, 0);
  }
  // A target's body with its health on the object above the collider.
  Health* Target(const std::string& name, Vector3 at) {
    GameObject* root = Object(name, at);
    Box(Object("Body", {0, 0.9f, 0}, {}, root->transform()), {0.6f, 1.8f, 0.6f});
    return root->AddComponent<Health>();
  }
  WeaponManager* Shooter_(float damage, float range, float interval, int rays = 1, float spread = 0) {
    GameObject* avatar = Object("MyGangsta", {0, 0, 0});
    auto* capsule = avatar->AddComponent<CapsuleCollider>();
    capsule->SetCenter({0, 0.9f, 0});
    capsule->SetHeight(1.8f);
    auto* hands = avatar->AddComponent<WeaponManager>();
    hands->RightHand = Object("RightHand", {0.3f, 1.2f, 0.3f}, {}, avatar->transform())->transform();
    GameObject* gun = Object("Gun");
    auto* w = gun->AddComponent<Weapon>();
    w->Range = range, w->FireInterval = interval, w->RaysPerShot = rays, w->SpreadAngle = spread;
    gun->AddComponent<Damage>()->DamageAmount = damage;
    hands->EquipRightHand(gun);
    return hands;
  }
  Handler* handler = nullptr;
};

TEST_F(Shooter, HealthRaisesItsDeathEventOnceAndRestores) {
  Health* h = Target("Enemy1", {0, 0, 5});
  h->OnDeath.AddPersistentListener(handler, "Died");
  int coded = 0;
  h->OnDeath.AddListener([&] { ++coded; });
  h->OnDamaged.AddPersistentListener(handler, "Hit");
  EXPECT_EQ(h->OnDeath.count(), 2u);
  for (float blow : {0.0f, -5.0f, std::nanf(""), INFINITY}) h->TakeDamage(blow);
  EXPECT_FLOAT_EQ(h->CurrentHealth, 100) << "blows that are not positive numbers do not count";
  h->TakeDamage(60);
  h->TakeDamage(60);
  h->TakeDamage(60);
  EXPECT_TRUE(h->IsDead());
  EXPECT_FLOAT_EQ(h->CurrentHealth, 0);
  EXPECT_EQ(handler->calls, (std::vector<std::string>{"Hit 60", "Hit 60", "Died"}));
  EXPECT_EQ(coded, 1);
  h->RestoreFullHealth();
  EXPECT_FALSE(h->IsDead());
  EXPECT_FLOAT_EQ(h->CurrentHealth, 100);
  h->TakeDamage(100);
  EXPECT_EQ(coded, 2) << "dying again after a revival raises the event again";
}

TEST_F(Shooter, DamageFindsTheHealthAboveOrADamageReceiver) {
  Health* h = Target("Enemy1", {0, 0, 5});
  GameObject* body = h->gameObject()->transform()->GetChild(0)->gameObject();
  GameObject* car = Object("TrafficCar2", {10, 0, 0});
  car->AddComponent<DamageReceiver>()->OnDamage.AddPersistentListener(handler, "Hit");
  GameObject* wall = Object("Wall");
  EXPECT_TRUE(Damage::DealDamage(body, 30));
  EXPECT_FLOAT_EQ(h->CurrentHealth, 70);
  EXPECT_TRUE(Damage::DealDamage(car, 25));
  EXPECT_EQ(handler->calls, std::vector<std::string>{"Hit 25"});
  EXPECT_FALSE(Damage::DealDamage(wall, 25));
  EXPECT_FALSE(Damage::DealDamage(nullptr, 25));
}

TEST_F(Shooter, AWeaponFiresAtItsRateAlongTheAimAndTheAssistTakesANearMiss) {
  Health* ahead = Target("Enemy1", {0, 0, 10});
  WeaponManager* hands = Shooter_(25, 50, 0.5f);
  Frames(2);
  EXPECT_TRUE(hands->Fire());
  EXPECT_FALSE(hands->Fire()) << "not again before the interval";
  EXPECT_FLOAT_EQ(ahead->CurrentHealth, 75);
  EXPECT_EQ(hands->LastHit->name, "Body");
  Seconds(0.52f);
  EXPECT_TRUE(hands->Fire());
  EXPECT_EQ(hands->ShotsFired, 2);
  // A target 0.6 m beside the line of fire is taken by the assist; one 3 m beside it is missed.
  ahead->gameObject()->transform()->SetPosition({0.6f, 0, 10});
  Target("Far", {3, 0, 10});
  Frames(2);
  Seconds(0.52f);
  hands->Fire();
  EXPECT_FLOAT_EQ(ahead->CurrentHealth, 25);
  // Out of range: nothing.
  ahead->gameObject()->transform()->SetPosition({0, 0, 60});
  Frames(2);
  Seconds(0.52f);
  EXPECT_TRUE(hands->Fire());
  EXPECT_FLOAT_EQ(ahead->CurrentHealth, 25);
}

TEST_F(Shooter, AShotgunsPelletsEachDealTheirDamageAndNoShotLeavesAHiddenHand) {
  Health* ahead = Target("Enemy1", {0, 0, 4});
  WeaponManager* hands = Shooter_(10, 30, 0.9f, 7, 3);
  Frames(2);
  hands->Fire();
  EXPECT_LE(ahead->CurrentHealth, 100 - 10 * 5) << "most pellets hit at 4 m";
  hands->CurrentWeapon->SetActive(false);
  Seconds(1);
  EXPECT_FALSE(hands->Fire());
}

}  // namespace
}  // namespace qm
