// The garage: browse the vehicles in a ring, unlock one with cash, select one.
#include "game/MyGameManager.h"
#include "engine/store/Store.h"
#include "promo/Kivo_Manager.h"

namespace qm {

namespace {
// A stored 1 means unlocked, despite the key's name. The key holds the list index, so reordering
// _carsInGarageData would move players' unlocks to other vehicles.
std::string UnlockKey(int index) { return "PlayerCarLocked" + std::to_string(index); }
}  // namespace

void MyGameManager::MainMenuToGarage() {
  PlayClick(ClickConfirm);
  Switch(MainMenuPanel, false);
  if (MusicOn()) JustPlayMyMusic(Garage_Music);
  OpenGarage();
  if (Kivo_Manager::Instance) Kivo_Manager::Instance->ResetMainBanners();
}

void MyGameManager::OpenGarage() {
  Switch(GaragePanel, true);
  Switch(GarageObj, true);
  // The third-person camera is off while the garage is open; CloseGarage turns it on again.
  Switch(TPSCamera, false);
  // Every model is set, not just the current one, so that one left on earlier cannot stand inside
  // it. An index outside the list shows none, and CarStats then logs the error.
  for (size_t i = 0; i < _carsInGarageData.size(); ++i)
    Switch(_carsInGarageData[i].DummyCarObj, static_cast<int>(i) == CurrentDummyCarNo);
  CarStats(CurrentDummyCarNo);
}

// The name, model and price come from NO, but the lock test reads CurrentDummyCarNo, so callers
// must set that member first and pass the same index.
void MyGameManager::CarStats(int NO) {
  if (NO < 0 || NO >= static_cast<int>(_carsInGarageData.size())) {
    Debug::LogError("garage: no vehicle with index " + std::to_string(NO));
    return;
  }
  const CarsInGarageData& car = _carsInGarageData[NO];
  Switch(Lock, false);
  if (VehicleNameTxt) VehicleNameTxt->text = car.VehicleName;
  Switch(car.DummyCarObj, true);
  if (!IsPlayerCarLocked()) {
    Switch(SelectCarBtn, true);
    if (GarageDesTxt) GarageDesTxt->text = "Hit select Button";
  } else {
    if (GarageDesTxt) GarageDesTxt->text = "You need " + std::to_string(car.Price) + " coins to unlock this car.";
    Switch(SelectCarBtn, false);
    Switch(Lock, true);
  }
}

bool MyGameManager::IsPlayerCarLocked() {
  // Vehicle 0 counts as unlocked whatever is stored, so a new player has something to drive.
  return PlayerPrefs::GetInt(UnlockKey(CurrentDummyCarNo), 0) != 1 && CurrentDummyCarNo != 0;
}

void MyGameManager::Next() {
  PlayClick(ClickElec2);
  const int count = static_cast<int>(_carsInGarageData.size());
  if (count == 0) return;
  // The index starts from a stored preference and may lie outside the list, so it is checked
  // before the old model is hidden.
  if (CurrentDummyCarNo >= 0 && CurrentDummyCarNo < count) Switch(_carsInGarageData[CurrentDummyCarNo].DummyCarObj, false);
  // With three vehicles the index runs 0, 1, 2 and back to 0.
  CurrentDummyCarNo = CurrentDummyCarNo + 1 < count ? CurrentDummyCarNo + 1 : 0;
  CarStats(CurrentDummyCarNo);
}

void MyGameManager::Previous() {
  PlayClick(ClickElec2);
  const int count = static_cast<int>(_carsInGarageData.size());
  if (count == 0) return;
  if (CurrentDummyCarNo >= 0 && CurrentDummyCarNo < count) Switch(_carsInGarageData[CurrentDummyCarNo].DummyCarObj, false);
  // Stepping back from 0 wraps to the last vehicle, index 2 of three.
  CurrentDummyCarNo = CurrentDummyCarNo > 0 ? CurrentDummyCarNo - 1 : count - 1;
  CarStats(CurrentDummyCarNo);
}

void MyGameManager::SelectCurrentCar() {
  PlayClick(ClickConfirm);
  // Browsing changes only CurrentDummyCarNo; this saved index is what ActiveMyGangta later
  // creates. The lock is not tested here, as CarStats offers the select button only for an
  // unlocked vehicle.
  PlayerPrefs::SetInt("CurrentCar", CurrentDummyCarNo);
  if (GarageDesTxt) GarageDesTxt->text = "Car selected.Hit play Button";
}

void MyGameManager::UnlockCar() {
  PlayClick(ClickElec1);
  if (CurrentDummyCarNo < 0 || CurrentDummyCarNo >= static_cast<int>(_carsInGarageData.size())) return;
  const int price = _carsInGarageData[CurrentDummyCarNo].Price;
  if (price >= MyBalance()) {
    if (GarageDesTxt) GarageDesTxt->text = "You dont have enough cash. you can also buy this car";
    return;
  }
  PlayerPrefs::SetInt(UnlockKey(CurrentDummyCarNo), 1);
  Switch(Lock, false);
  Switch(SelectCarBtn, true);
  if (GarageDesTxt) GarageDesTxt->text = "Car unlocked. Hit select Button";
  // A negative amount takes the price off the balance and refreshes the cash labels in the same
  // call.
  UpdateCashInBank(-price);
  Switch(UnlockParticleGarage, true);
}

// PlaySteps uses this too, so it leaves the main menu and the music alone; GarageToMainMenu
// handles those.
void MyGameManager::CloseGarage() {
  for (auto& car : _carsInGarageData) Switch(car.DummyCarObj, false);
  Switch(GaragePanel, false);
  Switch(GarageObj, false);
  Switch(TPSCamera, true);
}

void MyGameManager::GarageToMainMenu() {
  PlayClick(ClickConfirm);
  Switch(MainMenuPanel, true);
  if (MusicOn()) JustPlayMyMusic(MM_Music);
  CloseGarage();
}

void MyGameManager::ReflectGarage(Reflector& r) {
  QM_METHODS(r, MainMenuToGarage, OpenGarage, CarStats, IsPlayerCarLocked, Next, Previous, SelectCurrentCar,
              UnlockCar, CloseGarage, GarageToMainMenu);
}

}  // namespace qm
