#pragma once
#include "net/NetSettings.h"
#include "update/UpdateDownload.h"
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
    // Shows a page in a modal window and returns once the user closed it ([action] htmldlg).
    std::function<void(const std::string& url)> showHtmlDialog;
    // Shows what's new or the licence; true when the update goes on.
    std::function<bool(const UpdateTextPrompt&)> showText;
    // The process the updater waits for.
    long processId = 0;
    // A copy the system's package manager installed: a published update is only announced.
    bool managedInstall = false;
    // Whether new files can be put into a folder; unset: every folder can.
    std::function<bool(const std::string& folder)> canWriteFolder;
    // Keeps the window painted after every block of a download.
    std::function<void()> processEvents;
    // Deadlines of every request and whom TLS trusts.
    NetSettings net;
    // How long each download may take in all, scaled by the most it may bring.
    UpdateDeadline deadline;
    // Now, in seconds since 1970 (UTC): a control file past its expiry is not acted on.
    std::function<int64_t()> now;
    // The highest control-file serial acted on (0 before the first), and where a higher one is
    // kept; a control file with a lower serial is an old one served again. Without a store
    // nothing is remembered between checks.
    std::function<int64_t()> readHighestSerial;
    std::function<void(int64_t serial)> storeHighestSerial;
};

// The most a control file may hold before its signature is checked, the most a what's-new or
// licence text may hold, and the most a published file may hold when its section names no size.
inline constexpr uint64_t MaxControlFileBytes = 16 * 1024;
inline constexpr uint64_t MaxUpdateTextBytes = 256 * 1024;
inline constexpr uint64_t MaxUpdateFileBytes = 256ULL * 1024 * 1024;

// The installed client's settings: the key built in (DAUBMATE_UPDATE_PUBLIC_KEY), {APP} the
// running program's folder, {TMP} the temporary folder, the updater among the program's parts,
// this process's id, whether the package manager installed it, detached process start, the
// desktop's opener, repaints of the windows (nothing else runs meanwhile), the system clock. No
// version reader: a file without one is never older; no serial store.
UpdateSettings DefaultUpdateSettings();
