// The navigation mesh of the running scene, as game code reaches it: NavMesh::SamplePosition,
// FindClosestEdge and CalculatePath over the mesh that the scene's NavMeshSurface built.
#pragma once
#include "engine/core/Runtime.h"
#include "engine/nav/NavMeshData.h"

namespace qm {

class NavMesh {
 public:
  static constexpr int AllAreas = -1;

  static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
  static bool FindClosestEdge(Vector3 sourcePosition, NavMeshHit& hit, int areaMask);
  static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath& path);
  // The mesh queries run on, or null when the scene has none.
  static NavMeshData* active();
};

// Keeps track of the mesh in use for this runtime. The mesh itself belongs to its surface component.
class NavMeshModule final : public RuntimeModule {
 public:
  explicit NavMeshModule(Runtime&) {}
  void SetActive(NavMeshData* data) { active_ = data; }
  // Forgets `data` if it is the one in use.
  void Release(NavMeshData* data) {
    if (active_ == data) active_ = nullptr;
  }
  NavMeshData* active() const { return active_; }
  void SceneUnloaded() override { active_ = nullptr; }

 private:
  NavMeshData* active_ = nullptr;
};

}  // namespace qm
