#pragma once
#include "update/UpdateFolders.h"
#include "update/UpdateTextPrompt.h"
#include "update/UpdateVersion.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Everything the engine takes from its surroundings; tests replace what they need.
struct UpdateSettings
{
    // Ed25519 public key (64 hex digits) that must have signed the control file; empty:
    // every update is refused.
    std::string publicKeyHex;
    UpdateFolders folders;
    // The updater program started for a restart.
    std::string updaterProgram;
    // The version in a local file's version note; nothing when it has none.
    std::function<std::optional<UpdateVersion>(const std::string& path)> readFileVersion;
    // Starts a program without waiting; false when it could not be started.
    std::function<bool(const std::string& program, const std::vector<std::string>& args)> startProgram;
    // Opens an address with the desktop's handler.
    std::function<bool(const std::string& url)> openUrl;
    // Shows what's new or the licence; true when the update goes on.
    std::function<bool(const UpdateTextPrompt&)> showText;
    // The process the updater waits for.
    long processId = 0;
    // Runs the events that came in meanwhile (repaints, window moves), after every block of a
    // download.
    std::function<void()> processEvents;
};

// The installed client's settings: the key built in (DAUBMATE_UPDATE_PUBLIC_KEY), {APP} the
// current folder, {TMP} the temporary folder, the updater beside the running program, this
// process's id, detached process start, the desktop's opener, the application's events (user
// input waits). No version reader: a file without one is never older.
UpdateSettings DefaultUpdateSettings();
