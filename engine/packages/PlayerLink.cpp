/*
 * Defines the shared link pointer, null until one is installed.
 */
#include "engine/packages/PlayerLink.h"

namespace qm {

PlayerLink* PlayerLink::Current = nullptr;

}  // namespace qm
