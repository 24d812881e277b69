// The route back to the lane: after a short delay the car builds, one ray or probe a frame, a route
// over the navigation mesh from where it is to where its lane slot is now, and keeps rebuilding it
// while it is off the rails so the route follows the slot. Each waypoint lies a quarter of the road's
// width from the road's left border in the direction of travel, in the city's left-hand lanes.
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "traffic/AICarHandler.h"

namespace qm {

namespace {
constexpr float kNoHeight = -std::numeric_limits<float>::max();
constexpr float kSampleSpacing = 20;
}  // namespace


// Two seconds of scaled game time, counted frame by frame like the builds themselves, so that a hit
// starts its chain without allocating once the frames are recycled.
RouteBuild AICarHandler::InitialRejoinPathDelaySteps() {
  for (float waited = 0; waited < kRejoinDelay; waited += Time::deltaTime()) co_await RouteBuild::NextFrame{};
  GenerateRejoinPath();
}

void AICarHandler::InitialRejoinPathDelay() {
  if (!gameObject()->activeInHierarchy()) return;
  RouteBuild delay = InitialRejoinPathDelaySteps();
  delay.SetFrame(CurrentFrame());
  if (!delay.done()) delays_.push_back(std::move(delay));
}

void AICarHandler::GenerateRejoinPath() {
  if (SelfVehicleData) GeneratePath(SelfVehicleData->LastTargetPosition);
}

void AICarHandler::GeneratePath(Vector3 Destination) {
  if (!gameObject()->activeInHierarchy()) return;
  lastBuild_ = AcquireBuildState();
  RouteBuild build = GeneratePathSteps(Destination, lastBuild_);
  build.SetFrame(CurrentFrame());
  if (!build.done()) builds_.push_back(std::move(build));
}

void AICarHandler::Update() { StepRouteBuilds(Time::frameCount()); }

void AICarHandler::StepRouteBuilds(long long frame) {
  // Index by index: a finishing delay or build starts a build, which joins the list (and takes its
  // next step in the next frame).
  stepFrame_ = frame;
  for (size_t k = 0; k < delays_.size(); ++k) delays_[k].Step(frame);
  std::erase_if(delays_, [](const RouteBuild& b) { return b.done(); });
  for (size_t k = 0; k < builds_.size(); ++k) builds_[k].Step(frame);
  std::erase_if(builds_, [](const RouteBuild& b) { return b.done(); });
  stepFrame_ = -1;
}

long long AICarHandler::CurrentFrame() const { return stepFrame_ >= 0 ? stepFrame_ : Time::frameCount(); }

void AICarHandler::OnDisable() {
  delays_.clear();
  builds_.clear();
}

// A car set up for traffic can be knocked off its rails at any time: the room for its rejoin
// chain is made then, not in play.
void AICarHandler::ReserveRouteRoom() {
  if (framesReserved_) return;
  framesReserved_ = true;
  RouteBuild::ReserveFrames(kFramesPerChain);
  while (buildStates_.size() < kStatesPerChain) buildStates_.emplace_back(std::make_unique<BuildState>(), false);
}

void AICarHandler::OnDestroy() {
  builds_.clear();
  delays_.clear();
  if (framesReserved_) RouteBuild::ReleaseFrames(kFramesPerChain);
  framesReserved_ = false;
}

std::span<const Vector3> AICarHandler::LastRouteSamples() const {
  if (!lastBuild_) return {};
  return lastBuild_->FinalPaths;
}

AICarHandler::BuildState* AICarHandler::AcquireBuildState() {
  for (auto& s : buildStates_)
    if (!s.second) {
      s.second = true;
      return s.first.get();
    }
  buildStates_.emplace_back(std::make_unique<BuildState>(), true);
  return buildStates_.back().first.get();
}

void AICarHandler::ReleaseBuildState(BuildState* state) {
  for (auto& s : buildStates_)
    if (s.first.get() == state) s.second = false;
}

// Gives the state back whichever way the build ends, also when it is dropped half-way.
struct AICarHandler::BuildLease {
  AICarHandler* owner;
  BuildState* state;
  ~BuildLease() { owner->ReleaseBuildState(state); }
};

RouteBuild AICarHandler::GeneratePathSteps(Vector3 Destination, BuildState* state) {
  BuildLease lease{this, state};
  BuildState& s = *state;
  s.Destination = Destination;
  RaycastHit hit;

  // Phase 1: the two ends on the mesh, and a mesh path between them.
  if (!Physics::Raycast(transform()->position() + Vector3::up() * 5, Vector3::down(), hit, 100)) co_return;
  if (!NavMesh::SamplePosition(hit.point, s.StartPointHitNav, 100, NavMesh::AllAreas)) co_return;
  co_await RouteBuild::NextFrame{};
  if (!Physics::Raycast(s.Destination + Vector3::up() * 5, Vector3::down(), hit, 100)) co_return;
  if (!NavMesh::SamplePosition(hit.point, s.EndPointHitNav, 100, NavMesh::AllAreas)) co_return;
  co_await RouteBuild::NextFrame{};
  if (!NavMesh::CalculatePath(s.StartPointHitNav.position, s.EndPointHitNav.position, NavMesh::AllAreas, s.TemporaryPath)) co_return;
  co_await RouteBuild::NextFrame{};

  // Phase 2: samples along the mesh path, every 20 m, on the road surface.
  s.FinalPaths.clear();
  if (s.TemporaryPath.cornerCount() == 0) co_return;
  s.LastPos = s.TemporaryPath.corners()[0];
  const int roadMask = LayerMask::GetMask({"Road"});
  for (s.i = 1; s.i < s.TemporaryPath.cornerCount(); ++s.i) {
    Vector3 corner = s.TemporaryPath.corners()[static_cast<size_t>(s.i)];
    s.WantedSplits = static_cast<int>(std::ceil(Vector3::Distance(s.LastPos, corner) / kSampleSpacing));
    s.LastY = kNoHeight;
    for (s.Split = 0; s.Split < s.WantedSplits; ++s.Split) {
      float t = Mathf::Clamp01(static_cast<float>(s.Split) / static_cast<float>(s.WantedSplits));
      Vector3 p = Vector3::LerpUnclamped(s.LastPos, corner, t);
      if (s.LastY != kNoHeight) p.y = s.LastY;
      if (Physics::Raycast(p, Vector3::down(), hit, 50, roadMask) || Physics::Raycast(p, Vector3::up(), hit, 50, roadMask)) p = hit.point;
      NavMeshHit onMesh;
      if (NavMesh::SamplePosition(p, onMesh, 50, NavMesh::AllAreas)) {
        s.FinalPaths.push_back(onMesh.position);
        s.LastY = onMesh.position.y;
      } else {
        Debug::LogError("Failed to SamplePosition D:");
      }
      co_await RouteBuild::NextFrame{};
    }
    s.LastPos = corner;
  }

  // Phase 3: a waypoint across the road from the border next to each sample.
  s.PathTempStorage.clear();
  for (s.i = 0; s.i < static_cast<int>(s.FinalPaths.size()); ++s.i) {
    Vector3 p = s.FinalPaths[static_cast<size_t>(s.i)];
    NavMeshHit border;
    if (!NavMesh::FindClosestEdge(p, border, NavMesh::AllAreas)) continue;
    if (!NavMesh::SamplePosition(border.position, s.ClosestEdge, 10, NavMesh::AllAreas)) continue;
    Vector3 e = s.ClosestEdge.position;
    s.OffMeshPositions = Vector3::zero();
    s.WantedSplits = 0;
    s.LastY = 0;
    s.ForwardComparedToPrevious =
        s.PathTempStorage.empty() ? -transform()->forward() : (s.PathTempStorage.back() - e).normalized();
    // Which way the ground leaves the mesh around the border point.
    for (s.Split = 0; s.Split < 360; s.Split += 30) {
      Vector3 probe = e + Quaternion::AngleAxis(static_cast<float>(s.Split), Vector3::up()) * s.ForwardComparedToPrevious * 2 +
                      Vector3::up() * 5;
      if (Physics::Raycast(probe, Vector3::down(), hit, 50)) {
        NavMeshHit near;
        if (!NavMesh::SamplePosition(hit.point, near, 1, NavMesh::AllAreas)) {
          s.OffMeshPositions += hit.point;
          s.LastY += static_cast<float>(s.Split);
          ++s.WantedSplits;
        }
      } else {
        Debug::LogError("Failed to hit ground alignment raycast!");
      }
      co_await RouteBuild::NextFrame{};
    }
    if (s.WantedSplits > 0) {
      float count = static_cast<float>(s.WantedSplits);
      s.MedianAngle = s.LastY / count;
      s.DirToOtherEdge = (e - Vector3(s.OffMeshPositions.x / count, e.y, s.OffMeshPositions.z / count)).normalized();
      // Across the road to its far border, 5 m at a time.
      s.DiffEdgeFound = false;
      for (s.Split = 1; s.Split <= 4 && !s.DiffEdgeFound; ++s.Split) {
        NavMeshHit q, farBorder, e2;
        if (!NavMesh::SamplePosition(e + s.DirToOtherEdge * (5.0f * static_cast<float>(s.Split)), q, 5, NavMesh::AllAreas)) continue;
        if (!NavMesh::FindClosestEdge(q.position, farBorder, NavMesh::AllAreas)) continue;
        if (!NavMesh::SamplePosition(farBorder.position, e2, 10, NavMesh::AllAreas)) continue;
        if (Vector3::Distance(e, e2.position) < 5) continue;
        s.DiffEdgeFound = true;
        float f = s.MedianAngle < 180 ? 0.25f : 0.75f;
        NavMeshHit w;
        if (NavMesh::SamplePosition(e + (e2.position - e) * f, w, 15, NavMesh::AllAreas)) {
          s.PathTempStorage.push_back(w.position);
          co_await RouteBuild::NextFrame{};
        }
      }
    }
    s.ClosestEdge = NavMeshHit();
    s.OffMeshPositions = s.ForwardComparedToPrevious = s.DirToOtherEdge = Vector3::zero();
    co_await RouteBuild::NextFrame{};
  }

  // Phase 4: the ground under the rail position ends the route.
  if (Physics::Raycast(s.Destination + Vector3::up() * 3, Vector3::down(), hit, 50)) s.PathTempStorage.push_back(hit.point);
  else Debug::LogError("Failed to raycast final point. Final point not added to path list!");
  PathData.GeneratedPath.assign(s.PathTempStorage.begin(), s.PathTempStorage.end());
  PathData.HasPathGenerated = true;
  PathData.CurPathId = 0;
  PathData.SetPath(false);
  if (SelfVehicleData && !SelfVehicleData->IsOnRoad && !IsDestroyed) GenerateRejoinPath();
}

}  // namespace qm
