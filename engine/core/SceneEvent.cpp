/*
 * Resolves a listener's target, picks one argument list and calls the method by name through the
 * current runtime.
 */
#include "engine/core/SceneEvent.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace qm {

bool CallSceneBinding(const SceneEventListener& l, const std::vector<std::string>& eventArgs) {
  Component* target = l.target.get();
  if (!target) {
    // A listener with neither target nor method fails silently.
    if (!l.method.empty()) Debug::LogWarning("event binding " + l.method + " has no target");
    return false;
  }
  // An entry point that takes nothing is called without the event's own arguments.
  const TypeDescriptor& type = target->descriptor();
  const TypeDescriptor::MethodEntry* m = type.FindMethod(l.method);
  static const std::vector<std::string> kNone;
  // Listener arguments win; an event carrying "3" passes nothing to a zero-argument method.
  const std::vector<std::string>& args =
      !l.arguments.empty() ? l.arguments : (m && type.Arity(*m) == 0 ? kNone : eventArgs);
  // Without an error string, failure reasons go to the log.
  return Runtime::Current()->CallEntryPoint(target, l.method, args);
}

}  // namespace qm
