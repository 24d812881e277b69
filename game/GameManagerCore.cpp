// Start-up, settings, music, cash, the back key, the quit panel and the links.
#include "game/MyGameManager.h"

namespace qm {

MyGameManager* MyGameManager::Instance = nullptr;

MyGameManager::MyGameManager() : Dist(7, 0.0f) {}

void MyGameManager::Awake() {}
void MyGameManager::Start() {}
void MyGameManager::Update() {}
void MyGameManager::OnDestroy() {}
void MyGameManager::Reflect(Reflector&) {}

}  // namespace qm
