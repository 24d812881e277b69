// The weapon store: pick a weapon from the list, unlock it with cash, select it for the avatar to
// carry in its right hand.
#include "engine/packages/WeaponManager.h"
#include "engine/store/Store.h"
#include "game/MyGameManager.h"

namespace qm {

void MyGameManager::OpenStore() {
  PlayClick(clickGun1);
  hideMiniMap();
  Switch(StorePanel, true);
  Switch(WeaponStoreObj, true);
  if (MusicOn()) JustPlayMyMusic(Store_Music);
  for (size_t i = 0; i < _WeaponInStore.size(); ++i) {
    // The model at the current index is shown and the others hidden, which clears whatever was
    // active before the store opened.
    Switch(_WeaponInStore[i].DummyWeapon, static_cast<int>(i) == CurrentDummyWeaponNo);
    Switch(_WeaponInStore[i].LockIcon, IsThisWeaponLocked(_WeaponInStore[i].WeaponName));
  }
  // Fills the texts and buttons for the weapon picked last, so the store reopens on it.
  WeaponStats(CurrentDummyWeaponNo);
}

void MyGameManager::CloseStore() {
  PlayClick(clickGun1);
  for (auto& w : _WeaponInStore) Switch(w.DummyWeapon, false);
  Switch(StorePanel, false);
  Switch(WeaponStoreObj, false);
  if (MusicOn() && MusicSource) MusicSource->Stop();
  ShowMiniMap();
}

void MyGameManager::OnclickWeaponbtn(int NO) {
  PlayClick(ClickGun2);
  // Stored before WeaponStats checks the range, so UnlockWeapon and SelectWeapon test the index
  // again themselves.
  CurrentDummyWeaponNo = NO;
  if (OrbitCamera* cam = StoreCam.get()) cam->ResetView();
  // WeaponStats only switches a model on, so the previous one has to be hidden here or both would
  // show.
  for (auto& w : _WeaponInStore) Switch(w.DummyWeapon, false);
  WeaponStats(NO);
}

void MyGameManager::WeaponStats(int NO) {
  if (NO < 0 || NO >= static_cast<int>(_WeaponInStore.size())) {
    Debug::LogError("store: no weapon with index " + std::to_string(NO));
    return;
  }
  const WeaponInStore& w = _WeaponInStore[NO];
  Switch(WeaponLocker, false);
  if (WeaponNameTxt) WeaponNameTxt->text = w.WeaponName;
  Switch(w.DummyWeapon, true);
  // The lock state decides the whole view: an unlocked weapon gets its buttons, a locked one gets
  // the price text, the locker and the lock icon.
  const bool locked = IsThisWeaponLocked(w.WeaponName);
  Switch(SelectWeaponBtn, !locked);
  Switch(VideoAdBtnStore, !locked);
  Switch(PlayStorebtn, !locked);
  if (!locked) {
    if (StoreDesTxt) StoreDesTxt->text = "Hit select Button";
    Switch(w.LockIcon, false);
  } else {
    if (StoreDesTxt) StoreDesTxt->text = "You need " + std::to_string(w.Price) + " coins to unlock this Weapon.";
    Switch(WeaponLocker, true);
    Switch(w.LockIcon, true);
  }
}

bool MyGameManager::IsThisWeaponLocked(std::string WeaponName) {
  // These three names are free from the start. Others count as locked until UnlockWeapon stores 1
  // under the weapon's name; a missing entry reads as 0, which is locked.
  if (WeaponName == "Baton" || WeaponName == "Punch" || WeaponName == "Colt Python") return false;
  return PlayerPrefs::GetInt(WeaponName, 0) == 0;
}

void MyGameManager::UnlockWeapon() {
  PlayClick(ClickElec1);
  if (CurrentDummyWeaponNo < 0 || CurrentDummyWeaponNo >= static_cast<int>(_WeaponInStore.size())) return;
  const WeaponInStore& w = _WeaponInStore[CurrentDummyWeaponNo];
  if (w.Price >= MyBalance()) {
    if (StoreDesTxt) StoreDesTxt->text = "You dont have enough cash. you can also buy this weapon";
    return;
  }
  // The name itself is the saved key, so renaming a paid weapon in the list makes it locked again
  // for players who own it.
  PlayerPrefs::SetInt(w.WeaponName, 1);
  Switch(WeaponLocker, false);
  Switch(SelectWeaponBtn, true);
  Switch(VideoAdBtnStore, true);
  if (StoreDesTxt) StoreDesTxt->text = "Weapon unlocked. Hit select Button";
  // A purchase is a negative amount: a price of 500 passes -500.
  UpdateCashInBank(-w.Price);
  Switch(w.LockIcon, false);
}

void MyGameManager::SelectWeapon() {
  PlayClick(ClickConfirm);
  // The saved number is a position in _WeaponInStore and is used below as a position in
  // WeaponObjects, so both lists must keep the same order.
  PlayerPrefs::SetInt("CurrentWeapon", CurrentDummyWeaponNo);
  // All weapon objects go off first, so the chosen one is the only one left active.
  for (auto& o : WeaponObjects) Switch(o, false);
  if (CurrentDummyWeaponNo >= 0 && CurrentDummyWeaponNo < static_cast<int>(WeaponObjects.size())) {
    GameObject* weapon = WeaponObjects[CurrentDummyWeaponNo].get();
    Switch(weapon, true);
    if (auto* hands = MyGangsta ? MyGangsta->GetComponent<WeaponManager>() : nullptr) hands->EquipRightHand(weapon);
  } else {
    Debug::LogError("store: no weapon object for index " + std::to_string(CurrentDummyWeaponNo));
  }
  if (StoreDesTxt) StoreDesTxt->text = "Weapon selected. Hit play Button";
}

void MyGameManager::ReflectStore(Reflector& r) {
  QM_METHODS(r, OpenStore, CloseStore, OnclickWeaponbtn, WeaponStats, IsThisWeaponLocked, UnlockWeapon,
              SelectWeapon);
}

}  // namespace qm
