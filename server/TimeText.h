#pragma once
#include <cstdint>
#include <string>

// A time as pages show it: "2026-05-01 12:00 UTC".
std::string FormatUtc(int64_t seconds);
