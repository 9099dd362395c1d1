#pragma once
#include "server/PasswordHasher.h"
#include "server/Storage.h"

#include <cstdint>
#include <ostream>
#include <string>

// Fills an empty database with a believable directory: twelve sites across the four sections,
// current alerts, a welcome message and two demo users. A database that was seeded before, or
// that already holds users or sites, is left as it is. helpUrl is the welcome message's link.
// Returns whether it seeded.
bool SeedDemo(Storage& storage, const PasswordHasher& hasher, int64_t now, const std::string& helpUrl,
              std::ostream& log);
