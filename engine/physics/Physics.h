// Scene queries and world settings of the physics of the running runtime: ray casts, sphere casts,
// sphere overlaps, gravity, the layer collision matrix and the default trigger handling.
//
// Queries see the poses of the last physics step, plus colliders added, removed or teleported
// since. A cast does not report a collider it starts inside (a sphere cast: one it starts
// touching); triangle meshes are hit from both sides. Queries allocate nothing; the variants that
// return a vector are the exception and say so.
#pragma once
#include <span>
#include <vector>

#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsTypes.h"

namespace qm {

namespace Physics {

inline constexpr int IgnoreRaycastLayer = 1 << Layers::IgnoreRaycast;
inline constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
inline constexpr int AllLayers = ~0;

// ---- ray casts. A zero direction or a negative or NaN distance hits nothing.
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
             int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
             int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
             int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// Every collider along the ray, nearest first, at most results.size() (and at most 64). Returns the count.
int RaycastNonAlloc(Vector3 origin, Vector3 direction, std::span<RaycastHit> results,
                    float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                    QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// Allocating convenience (at most 64 hits).
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                   int layerMask = DefaultRaycastLayers,
                                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

// ---- sphere casts: a sphere of `radius` swept from `origin`. Colliders the sphere already
// overlaps at its start are not reported.
bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers,
                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

// ---- overlaps: every collider whose volume touches the sphere (one entry per collider).
int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                          int layerMask = AllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// Allocating convenience (at most 1024 colliders).
std::vector<Collider*> OverlapSphere(Vector3 position, float radius, int layerMask = AllLayers,
                                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool CheckSphere(Vector3 position, float radius, int layerMask = DefaultRaycastLayers,
                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

// ---- settings of the running world (they start fresh with each runtime).
Vector3 gravity();
void SetGravity(Vector3 g);
// Whether queries with QueryTriggerInteraction::UseGlobal report triggers (default true).
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool on);
// The layer collision matrix: colliders on two ignored layers pass through each other and raise
// no contact or trigger events.
void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
bool GetIgnoreLayerCollision(int layer1, int layer2);
// Ignores contacts between two particular colliders (both directions).
void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);

}  // namespace Physics

}  // namespace qm
