// Death, respawn and recovery: the avatar's death and revival, falls into water with a black-screen
// respawn, the reset of an overturned vehicle, and the rewarded video that pays cash.
#include "ads/AdmobManager.h"
#include "engine/packages/EnterExit.h"
#include "engine/packages/Health.h"
#include "engine/physics/Rigidbody.h"
#include "game/MyGameManager.h"

namespace qm {

namespace {
// Drag put on a vehicle's body while it is in the water. DroppedIntoWater saves the old value
// first and ReSpawn puts it back.
constexpr float kWaterDrag = 10;
}  // namespace

void MyGameManager::MyGangstaIsDead() {
  Switch(DeathPanel, true);
  Switch(TPSControlPanel, false);
  // A death during a mission ends it as failed (Status false); otherwise only the panels change.
  if (MissionContinueCheck) MissionEnd(false, 2);
}

void MyGameManager::MakeMyGangstaAlive() {
  if (GameObject* avatar = MyGangsta.get()) {
    avatar->transform()->Translate(Vector3::up() * 0.2f);
    if (auto* health = avatar->GetComponent<Health>()) health->RestoreFullHealth();
  }
  // The panels change back even if the avatar is gone or has no Health component.
  Switch(DeathPanel, false);
  Switch(TPSControlPanel, true);
}

void MyGameManager::DroppedIntoWater(GameObject* PlayerObject) {
  // One respawn runs at a time. A second entry would save kWaterDrag into DragSaver as if it were
  // the body's own drag, and ReSpawn would then restore 10.
  if (respawingOnce || !PlayerObject) return;
  respawingOnce = true;
  // The avatar's drag is left alone, because ReSpawn returns for the avatar before the line that
  // restores drag.
  if (PlayerObject != MyGangsta.get())
    if (auto* body = PlayerObject->GetComponent<Rigidbody>()) {
      DragSaver = body->drag();
      body->SetDrag(kWaterDrag);
    }
  StartCoroutine(Fade_In_Out(PlayerObject));
}

Task MyGameManager::Fade_In_Out(Ref<GameObject> PlayerObject) {
  Switch(BlackScreen, true);
  co_await WaitForSeconds(1);
  // The move comes one second in, behind the black screen, which stays 1.5 seconds more. Further
  // falls are ignored until it clears.
  ReSpawn(PlayerObject.get());
  co_await WaitForSeconds(1.5);
  Switch(BlackScreen, false);
  respawingOnce = false;
}

void MyGameManager::ReSpawn(GameObject* PlayerObject) {
  if (!PlayerObject) return;
  if (PlayerObject == MyGangsta.get()) {
    auto* door = CurrentVehicle ? CurrentVehicle->GetComponent<qm::EnterExit>() : nullptr;
    if (!door) {
      Debug::LogWarning("ReSpawn: the avatar has no vehicle to stand beside");
      return;
    }
    PlayerObject->transform()->SetPosition(door->GetOutPosition());
    return;
  }
  const Vector3 at = PlayerObject->transform()->position();
  if (Respawn_Objects.size() > Dist.size())
    Debug::LogWarning("ReSpawn: " + std::to_string(Respawn_Objects.size()) + " respawn points but " +
                      std::to_string(Dist.size()) + " distance slots; the points beyond are not used");
  // Dist is not resized here, so its length caps the search: with 5 points and 3 slots only points
  // 0 to 2 are measured.
  const size_t points = std::min(Respawn_Objects.size(), Dist.size());
  int nearest = -1;
  for (size_t i = 0; i < points; ++i) {
    const GameObject* point = Respawn_Objects[i].get();
    Dist[i] = point ? Vector3::Distance(at, point->transform()->position()) : Mathf::Infinity;
    // Only a strictly nearer point wins, so a tie keeps the lower index: distances 40, 12, 12
    // choose point 1. Empty points are skipped.
    if (point && (nearest < 0 || Dist[i] < Dist[static_cast<size_t>(nearest)])) nearest = static_cast<int>(i);
  }
  if (nearest >= 0) PlayerObject->transform()->SetPosition(Respawn_Objects[static_cast<size_t>(nearest)]->transform()->position());
  // Runs even when no point was found, so a vehicle that stays where it is still loses the water
  // drag.
  if (auto* body = PlayerObject->GetComponent<Rigidbody>()) body->SetDrag(DragSaver);
}

void MyGameManager::ResetVehicle() {
  PlayClick(ClickElec2);
  GameObject* vehicle = CurrentVehicle.get();
  if (!vehicle) return;
  Transform* t = vehicle->transform();
  // Lifted one unit and set level: pitch and roll become 0 and the heading turns by 10 degrees, so
  // 90 becomes 100.
  t->SetPositionAndRotation(t->position() + Vector3::up(), Quaternion::Euler(0, HeadingOf(t->rotation()) + 10, 0));
}

void MyGameManager::WatchVideoAdForFreeCash() {
  PlayClick(ClickElec2);
  if (AdmobManager* ads = AdmobManager::instance) ads->ShowRewardBasedVideo();
}

void MyGameManager::RewardForVideoAd() {
  UpdateCashInBank(100);
  Switch(watchAdPanel, false);
  if (AdmobManager* ads = AdmobManager::instance) ads->RequestRewardedVideo();
}

void MyGameManager::Offwarnings() {
  for (auto& o : VideoAdWarnings) Switch(o, false);
}

void MyGameManager::ReflectRespawn(Reflector& r) {
  QM_METHODS(r, MyGangstaIsDead, MakeMyGangstaAlive, DroppedIntoWater);
  // Fade_In_Out returns a Task that StartCoroutine has to run, so its name is bound to the starter
  // method instead.
  r.Method("Fade_In_Out", this, &MyGameManager::StartFade_In_Out);
  QM_METHODS(r, ReSpawn, ResetVehicle, WatchVideoAdForFreeCash, RewardForVideoAd, Offwarnings);
}

}  // namespace qm
