// The built-in tour: a walk through the game that prints what the player sees.
#pragma once
#include <iosfwd>

#include "app/App.h"

namespace qm {

// Plays the tour on `options`' profile; returns the process exit status.
int RunTour(const AppOptions& options, std::ostream& out);

}  // namespace qm
