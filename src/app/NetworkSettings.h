#pragma once
#include "net/NetSettings.h"

#include <string>

class SettingsStore;

// The network's run-time settings, for the rare machine that needs other values than the built-in
// ones: "ServiceHost" (host[:port], or an address starting with http:// or https://) replaces the
// service the client was built for; "ConnectTimeout" and "IdleTimeout" (whole seconds, 1 to 600)
// replace the deadlines; "CAFile" names a PEM file of certificate authorities trusted besides the
// system's. A value that is missing or unreadable keeps the built-in one.
NetSettings ReadNetSettings(const SettingsStore& settings);
std::string ReadServiceHost(const SettingsStore& settings);
