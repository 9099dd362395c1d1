#pragma once
#include "server/PasswordHasher.h"
#include "server/Storage.h"

#include <cstdint>
#include <ostream>
#include <string>

// Fills an empty database with a believable directory: twelve sites across the four sections,
// each with its pages on this service, current alerts, a welcome message and two demo users. A
// database that already holds users or sites is left as it is; one seeded before only has demo
// sites that still point at example addresses moved to their pages. Returns whether it seeded.
bool SeedDemo(Storage& storage, const PasswordHasher& hasher, int64_t now, std::ostream& log);
