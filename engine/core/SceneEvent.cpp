#include "engine/core/SceneEvent.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace qm {

bool CallSceneBinding(const SceneEventListener& l, const std::vector<std::string>& eventArgs) {
  Component* target = l.target.get();
  if (!target) {
    if (!l.method.empty()) Debug::LogWarning("event binding " + l.method + " has no target");
    return false;
  }
  // An entry point that takes nothing is called without the event's own arguments.
  MethodFinder finder(l.method);
  target->Reflect(finder);
  static const std::vector<std::string> kNone;
  const std::vector<std::string>& args =
      !l.arguments.empty() ? l.arguments : (finder.found && finder.arity == 0 ? kNone : eventArgs);
  return Runtime::Current()->CallEntryPoint(target, l.method, args);
}

}  // namespace qm
