#pragma once
#include "platform/Files.h"

#include <string>
#include <vector>

// The first of folders that is private (created when missing); empty when none is.
std::string FirstPrivateFolder(const std::vector<std::string>& folders);
