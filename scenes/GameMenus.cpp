// The game scene's panels, labels, controls, sounds and catalogues, and the showroom models.
#include "engine/audio/Audio.h"
#include "game/MyGameManager.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"

namespace qm {

namespace {

struct CarEntry {
  const char* name;
  int price;
};
// Row order is the car index: it numbers the models and orders _carsInGarageData. Desert Bike, in
// row 2, gets the model DummyCarObj2 and the price 800; a row inserted before it would make it car
// 3.
constexpr CarEntry kCars[] = {{"Street Cruiser", 0}, {"Muscle V8", 500},  {"Desert Bike", 800},
                              {"Interceptor", 1500}, {"Sport GT", 2500}, {"Monster Truck", 4000}};

struct WeaponEntry {
  const char* name;
  int price;
};
// The row number is also what a weapon's store button passes on as text, so moving a row changes
// the index that OnclickWeaponbtn receives for it.
constexpr WeaponEntry kWeapons[] = {{"Punch", 0},   {"Baton", 0},         {"Colt Python", 0},   {"Uzi", 300},
                                    {"Shotgun", 600}, {"AK-47", 1000}, {"Sniper Rifle", 1500}, {"Minigun", 3000}};

// One mission per line, in the order in which Missions() appends them to _MissionData.
constexpr const char* kMissionCalls[] = {
    "Boss here. A rat is hiding by the docks. Go and deal with him.",
    "Two of the Reyes crew are watching our warehouse. Clear them out.",
    "They robbed our courier. Find the three who did it and take them down.",
    "Four shooters are guarding a stolen shipment in the park. Get it back.",
    "The Vipers want our streets. Five of them are waiting. Show them who rules.",
    "This is the big one. Six armed men protect their leader. End it tonight.",
};

// Builds the interface group by group and stores in gm the objects that game code needs to reach
// later. No step reads what another step made; they share only ctx, rt and gm.
struct Builder {
  GameSceneContext& ctx;
  Runtime& rt;
  MyGameManager* gm;

  // Panels hang directly under the canvas and start hidden unless the caller asks otherwise, so a
  // new panel needs some code to switch it on.
  GameObject* Panel(const char* name, bool active = false) { return MakeObject(rt, name, ctx.canvas, active); }
  // The handler is named by a string and its arguments are strings too, so the compiler does not
  // notice a renamed or misspelt method of gm.
  GameObject* Button(GameObject* panel, const std::string& method, std::vector<std::string> args = {}) {
    return MakeButton(rt, panel, gm, method, std::move(args));
  }

  void Sounds() {
    gm->Source = MakeObject(rt, "Source", nullptr)->AddComponent<AudioSource>();
    AudioSource* music = MakeObject(rt, "MusicSource", nullptr)->AddComponent<AudioSource>();
    // Only the music source is set to loop; Source is left at its default for one-off sounds such
    // as the clicks.
    music->loop = true;
    gm->MusicSource = music;
    gm->Click = AudioClip::Get("Click", 0.2f);
    gm->ClickConfirm = AudioClip::Get("ClickConfirm", 0.3f);
    gm->ClickElec1 = AudioClip::Get("ClickElec1", 0.4f);
    gm->ClickElec2 = AudioClip::Get("ClickElec2", 0.3f);
    gm->clickGun1 = AudioClip::Get("clickGun1", 0.4f);
    gm->ClickGun2 = AudioClip::Get("ClickGun2", 0.4f);
    gm->MM_Music = AudioClip::Get("MM_Music", 95.0f);
    gm->Garage_Music = AudioClip::Get("Garage_Music", 80.0f);
    gm->Drive_Music = AudioClip::Get("Drive_Music", 120.0f);
    gm->Store_Music = AudioClip::Get("Store_Music", 70.0f);
    gm->Mc_Music = AudioClip::Get("Mc_Music", 6.0f);
    gm->MF_Music = AudioClip::Get("MF_Music", 5.0f);
    gm->IncomingCall = AudioClip::Get("IncomingCall", 4.0f);
  }

  // The one panel created active, so it is what shows once the menus are built.
  void MainMenu() {
    GameObject* p = Panel("MainMenuPanel", true);
    gm->MainMenuPanel = p;
    MakeText(rt, "TitleText", p, "Quellmarsh");
    gm->CashTextMM = MakeText(rt, "CashTextMM", p);
    Button(p, "MainMenuToGarage");
    // Opening and closing the settings share one method: "true" here, "false" from the button on
    // the settings panel itself.
    Button(p, "MainSetting", {"true"});
    Button(p, "Quit", {"Open"});
    Button(p, "MoreGames");
  }

  void Settings() {
    GameObject* p = Panel("SettingsPanel");
    gm->SettingsPanel = p;
    gm->SoundTxt = MakeText(rt, "SoundTxt", p);
    gm->MusicTxt = MakeText(rt, "MusicTxt", p);
    gm->SoundOff = MakeObject(rt, "SoundOff", p);
    gm->MusicOff = MakeObject(rt, "MusicOff", p);
    Button(p, "SetSound");
    Button(p, "SetMusic");
    Button(p, "MainSetting", {"false"});
  }

  // These three buttons and the main menu's quit button all call Quit, which can tell them apart
  // only by the text argument: Open, Yes, Close or Rate.
  void QuitPanel() {
    GameObject* p = Panel("QuitPanel");
    gm->QuitPanel = p;
    MakeText(rt, "QuitText", p, "Do you really want to quit?");
    Button(p, "Quit", {"Yes"});
    Button(p, "Quit", {"Close"});
    Button(p, "Quit", {"Rate"});
  }

  void Garage() {
    GameObject* p = Panel("GaragePanel");
    gm->GaragePanel = p;
    gm->CashTxtGarage = MakeText(rt, "CashTxtGarage", p);
    gm->VehicleNameTxt = MakeText(rt, "VehicleNameTxt", p);
    gm->GarageDesTxt = MakeText(rt, "GarageDesTxt", p);
    gm->Lock = MakeObject(rt, "Lock", p);
    // A child of Lock rather than of the panel, so the unlock button appears and disappears
    // together with Lock.
    Button(gm->Lock, "UnlockCar");
    gm->SelectCarBtn = MakeNamedButton(rt, "SelectCarBtn", p, gm, "SelectCurrentCar");
    Button(p, "Next");
    Button(p, "Previous");
    Button(p, "GarageToMainMenu");

    // The showroom; the city places it in its building.
    GameObject* room = MakeObject(rt, "GarageObj", ctx.world, false);
    // The room belongs to the world, not the canvas, and starts inactive, so showing the garage
    // means switching on both this object and the panel.
    gm->GarageObj = room;
    for (int i = 0; i < static_cast<int>(std::size(kCars)); ++i) {
      // All models stand on the same spot, 0.6 above the room's origin, and would overlap if more
      // than one were visible.
      GameObject* model = MakeObject(rt, "DummyCarObj" + std::to_string(i), room, {0, 0.6f, 0});
      // The price comes first and the name last here, unlike in CarEntry and in the weapon list
      // below, which starts with the name.
      gm->_carsInGarageData.push_back({kCars[i].price, model, kCars[i].name});
    }
    gm->UnlockParticleGarage = MakeObject(rt, "UnlockParticleGarage", room, {0, 2, 0}, false);
  }

  // Two buttons call CloseStore, but only PlayStorebtn is kept in gm, so the other one cannot be
  // reached through a field.
  void Store() {
    GameObject* p = Panel("StorePanel");
    gm->StorePanel = p;
    gm->StoreCashTxt = MakeText(rt, "StoreCashTxt", p);
    gm->WeaponNameTxt = MakeText(rt, "WeaponNameTxt", p);
    gm->StoreDesTxt = MakeText(rt, "StoreDesTxt", p);
    gm->WeaponLocker = MakeObject(rt, "WeaponLocker", p);
    Button(gm->WeaponLocker, "UnlockWeapon");
    gm->SelectWeaponBtn = MakeNamedButton(rt, "SelectWeaponBtn", p, gm, "SelectWeapon");
    gm->PlayStorebtn = MakeNamedButton(rt, "PlayStorebtn", p, gm, "CloseStore");
    gm->VideoAdBtnStore = MakeNamedButton(rt, "VideoAdBtnStore", p, gm, "WatchVideoAdForFreeCash");
    Button(p, "CloseStore");

    GameObject* room = MakeObject(rt, "WeaponStoreObj", ctx.world, false);
    gm->WeaponStoreObj = room;
    // One pass makes everything that belongs to a weapon, which keeps button, badge, model and
    // list entry on the same index. For i = 5, the AK-47, the button passes "5", the objects are
    // LockIcon5 and DummyWeapon5, and the entry carries the price 1000.
    for (int i = 0; i < static_cast<int>(std::size(kWeapons)); ++i) {
      GameObject* pick = Button(p, "OnclickWeaponbtn", {std::to_string(i)});
      // The badge sits on the weapon's own button, whereas the model goes into the room in the
      // world.
      GameObject* badge = MakeObject(rt, "LockIcon" + std::to_string(i), pick);
      GameObject* model = MakeObject(rt, "DummyWeapon" + std::to_string(i), room, {0, 1.2f, 0});
      gm->_WeaponInStore.push_back({kWeapons[i].name, kWeapons[i].price, model, badge});
    }
  }

  void GamePlay() {
    GameObject* p = Panel("GamePlayPanel");
    gm->GamePlayPanel = p;
    Button(p, "BackToHome");
    Button(p, "OpenStore");
    // The four control panels are siblings of GamePlayPanel, not children, so switching that panel
    // does not switch them. HeliControls stays empty here; BuildHelicopterTemplate adds its
    // joystick and buttons.
    gm->TPSControlPanel = Panel("TPSControlPanel");
    gm->CarControlPanel = Panel("CarControlPanel");
    gm->BikeControlPanel = Panel("BikeControlPanel");
    gm->HeliControls = Panel("HeliControls");
    // These three start hidden and are plain objects with no handler bound here, unlike the
    // buttons made through Button().
    gm->EnterVehicleBtn = MakeObject(rt, "EnterVehicleBtn", p, false);
    gm->Enter1stTimeBtn = MakeObject(rt, "Enter1stTimeBtn", p, false);
    gm->heliEnterBtn = MakeObject(rt, "heliEnterBtn", p, false);
  }

  void Missions() {
    GameObject* assign = Panel("MissionAssignPanel");
    gm->MissionAssignPanel = assign;
    gm->MissionDesTxt = MakeText(rt, "MissionDesTxt", assign);
    GameObject* end = Panel("MissionEndPanel");
    gm->MissionEndPanel = end;
    gm->MissionStatusTxt = MakeText(rt, "MissionStatusTxt", end);
    gm->WinCashTxt = MakeText(rt, "WinCashTxt", end);
    gm->MissionEndDesTxt = MakeText(rt, "MissionEndDesTxt", end);
    // Each entry gets only its text here; its second member starts as null.
    for (const char* call : kMissionCalls) gm->_MissionData.push_back({call, nullptr});
  }

  void CoversAndRecovery() {
    gm->DeathPanel = Panel("DeathPanel");
    GameObject* watch = Panel("watchAdPanel");
    gm->watchAdPanel = watch;
    Button(watch, "WatchVideoAdForFreeCash");
    for (int i = 0; i < 2; ++i)
      gm->VideoAdWarnings.emplace_back(MakeObject(rt, "VideoAdWarnings" + std::to_string(i), watch));
    gm->LoadingPanel = Panel("LoadingPanel");
    gm->LoadingAdvert = Panel("LoadingAdvert");
    gm->BlackScreen = Panel("BlackScreen");
  }

  // Of the three cameras, only HeliCamera is explicitly created inactive. The minimap gets a
  // Canvas of its own although it lies under the main one.
  void WorldPlaceholders() {
    gm->TPSCamera = MakeObject(rt, "TPSCamera", ctx.world);
    gm->VehicleCamera = MakeObject(rt, "VehicleCamera", ctx.world);
    gm->HeliCamera = MakeObject(rt, "HeliCamera", ctx.world, false);
    GameObject* map = MakeObject(rt, "MiniMap", ctx.canvas);
    map->AddComponent<Canvas>();
    gm->MiniMap = map;
    for (int i = 0; i < 3; ++i)
      gm->ThingsOffAtStart.emplace_back(MakeObject(rt, "ThingsOffAtStart" + std::to_string(i), ctx.world));
  }
};

}  // namespace

// ctx.gm must be set, because every step writes through it. Run this before
// BuildHelicopterTemplate, which returns without doing anything while HeliControls is null. Call
// it once per manager: the catalogues are appended to, so a second call would list every car,
// weapon and mission twice.
void BuildMenus(GameSceneContext& ctx) {
  Builder b{ctx, ctx.rt, ctx.gm};
  b.Sounds();
  b.MainMenu();
  b.Settings();
  b.QuitPanel();
  b.Garage();
  b.Store();
  b.GamePlay();
  b.Missions();
  b.CoversAndRecovery();
  b.WorldPlaceholders();
}

}  // namespace qm
