#include "engine/core/Component.h"

#include "engine/core/Runtime.h"

namespace qm {

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (gameObject_->runtime_) gameObject_->runtime_->ComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

Coroutine Component::StartCoroutine(Task task) { return Runtime::Current()->StartRoutine(this, std::move(task)); }
void Component::StopCoroutine(Coroutine c) { Runtime::Current()->StopRoutine(this, c.id); }
void Component::StopAllCoroutines() { Runtime::Current()->StopRoutines(this); }

void Component::Invoke(const std::string& method, float delay) { Runtime::Current()->ScheduleInvoke(this, method, delay); }
void Component::CancelInvoke(const std::string& method) { Runtime::Current()->CancelInvoke(this, &method); }
void Component::CancelInvoke() { Runtime::Current()->CancelInvoke(this, nullptr); }
bool Component::IsInvoking(const std::string& method) const { return Runtime::Current()->IsInvoking(this, method); }

}  // namespace qm
