// Missions offered like phone calls every 30 s, accepted or declined, won at an end point or by the
// kill count, lost on the avatar's death, with the result panel and the cash.
#include "ads/AdmobManager.h"
#include "engine/core/Platform.h"
#include "engine/packages/CarController.h"
#include "engine/store/Store.h"
#include "game/MyGameManager.h"

namespace qm {

namespace {
constexpr float kOfferDelay = 30;
constexpr int kMissionReward = 100;
// This is an index, not a count: missions run from 0 to 5.
constexpr int kLastMission = 5;

void SetText(const Ref<Text>& label, const char* text) {
  if (Text* t = label.get()) t->text = text;
}
}  // namespace

// The delayed call finds its method by this text, so renaming MissionDetails means changing the
// string as well.
void MyGameManager::ActiveAMission() { Invoke("MissionDetails", kOfferDelay); }

void MyGameManager::MissionDetails() {
  // No call comes in while the store is open; the offer is put off by another full delay.
  if (StorePanel && StorePanel->activeInHierarchy()) {
    ActiveAMission();
    return;
  }
  if (AudioSource* s = Source.get()) s->PlayOneShot(IncomingCall, 0.8f);
  CurrentMissionNo = PlayerPrefs::GetInt("MissionToPlay", 0);
  // Stored progress may point past the mission list. It falls back to mission 0, and with an empty
  // list the offer is dropped without a new timer.
  if (CurrentMissionNo < 0 || CurrentMissionNo >= static_cast<int>(_MissionData.size())) {
    Debug::LogError("MissionDetails: no mission " + std::to_string(CurrentMissionNo) + "; offering mission 0");
    CurrentMissionNo = 0;
    if (_MissionData.empty()) return;
  }
  if (MissionDesTxt) MissionDesTxt->text = _MissionData[CurrentMissionNo].MissionDescription;
  Switch(MissionAssignPanel, true);
  Handheld::Vibrate();
  // The mission's index doubles as its kill target: mission 3 sets a target of 3.
  TotalEnemiesToKill = CurrentMissionNo;
}

void MyGameManager::Decline() {
  Switch(MissionAssignPanel, false);
  // The stored progress is untouched, so the same mission is offered again after the delay.
  ActiveAMission();
}

void MyGameManager::Accept() {
  if (CurrentMissionNo >= 0 && CurrentMissionNo < static_cast<int>(_MissionData.size())) {
    if (const ObjectTemplate* mission = _MissionData[CurrentMissionNo].MissionTemplate)
      CurrentMissionObj = Instantiate(*mission, nullptr);
    else
      Debug::LogError("Accept: mission " + std::to_string(CurrentMissionNo) + " has no template");
  }
  Switch(MissionAssignPanel, false);
  // Opens the gate that MissionEnd checks; until this is set, a win or a loss is ignored.
  MissionContinueCheck = true;
}

void MyGameManager::EnemyKilledFn() {
  ++EnemiesAlreadyKilled;
  if (EnemiesAlreadyKilled == TotalEnemiesToKill) MissionEnd(true, 2);
}

void MyGameManager::MissionEnd(bool Status, int delay) {
  // Only the first ending of an accepted mission counts. Closing the gate at once keeps a second
  // cause, such as reaching the end point after the last kill, from paying the reward twice.
  if (!MissionContinueCheck) return;
  MissionContinueCheck = false;
  StartCoroutine(MissionEndSteps(Status, delay));
  if (AdmobManager* ads = AdmobManager::instance) ads->ShowInterstitial();
}

// The cash and the progress are stored before the first wait, so they do not depend on the
// coroutine reaching its end. The delay then separates hiding the play panel from showing the
// result.
Task MyGameManager::MissionEndSteps(bool Status, int delay) {
  hideMiniMap();
  if (isPlayerInVehicle) SetVehicleControls(false);
  if (Status) {
    if (MusicOn()) JustPlayMyMusic(Mc_Music);
    SetText(MissionStatusTxt, "Job Complete");
    // The amount is written out in this text, so it has to be changed together with
    // kMissionReward.
    SetText(WinCashTxt, "You win 100 coins");
    UpdateCashInBank(kMissionReward);
    SetText(MissionEndDesTxt, "Well done captain!. You played well.");
    const int played = PlayerPrefs::GetInt("MissionToPlay", 0);
    // Progress goes round in a ring: 4 becomes 5, and 5 becomes 0.
    PlayerPrefs::SetInt("MissionToPlay", played <= kLastMission - 1 ? played + 1 : 0);
  } else {
    if (MusicOn()) JustPlayMyMusic(MF_Music);
    SetText(MissionStatusTxt, "Job Failed");
    SetText(WinCashTxt, "You win 0 coins");
    SetText(MissionEndDesTxt, "Don't worry homie. We'll get them next time.");
  }
  Switch(GamePlayPanel, false);
  co_await WaitForSeconds(delay);
  Switch(MissionEndPanel, true);
  co_await WaitForSeconds(1);
}

void MyGameManager::ContinueAfterMission() {
  PlayClick(ClickConfirm);
  if (GameObject* mission = CurrentMissionObj.get()) Destroy(mission);
  // Reverses what MissionEndSteps hid or stopped, then starts the timer for the next offer.
  CurrentMissionObj = nullptr;
  Switch(MissionEndPanel, false);
  Switch(GamePlayPanel, true);
  ShowMiniMap();
  if (MusicOn() && MusicSource) MusicSource->Stop();
  if (isPlayerInVehicle) SetVehicleControls(true);
  ActiveAMission();
}

// During a mission's result the current car's engine stops (a motorbike's controls switch off), and
// it runs again when play continues.
void MyGameManager::SetVehicleControls(bool on) {
  GameObject* vehicle = CurrentVehicle.get();
  if (!vehicle) return;
  if (BikeIsCurrentVehicle) {
    if (auto* bike = vehicle->GetComponent<MotorbikeController>()) bike->ActiveControl = on;
  } else if (auto* car = vehicle->GetComponent<CarController>()) {
    on ? car->StartEngine() : car->StopEngine();
  }
}

void MyGameManager::ReflectMissions(Reflector& r) {
  QM_METHODS(r, ActiveAMission, MissionDetails, Accept, Decline, EnemyKilledFn, MissionEnd);
  // MissionEndSteps is a coroutine, so its name is registered with a method that starts it.
  r.Method("MissionEndSteps", this, &MyGameManager::StartMissionEndSteps);
  QM_METHODS(r, ContinueAfterMission);
}

}  // namespace qm
