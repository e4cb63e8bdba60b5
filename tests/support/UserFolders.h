#pragma once
// Keeps a test away from the real user's settings, trash and cache.

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

// Points HOME and the XDG config, data and cache folders into folder for the life of environment.
void PointUserFoldersInto(ScopedEnvironment& environment, const TempDir& folder);
