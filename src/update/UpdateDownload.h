#pragma once
#include "net/NetSettings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Progress of one download: the target file, bytes so far and the announced total (0 when the
// server announced none).
using UpdateFileProgress = std::function<void(const std::string& fileName, int64_t position, int64_t size)>;

// The user agent of every update request; the service tells update traffic apart by it.
inline constexpr const char* UpdateUserAgent = "DaubmateUpdate";

// How long one download may take in all, however its bytes trickle: a base for the exchange,
// plus the time the largest body it may bring takes at the slowest rate worth waiting for. A
// service, or whoever sits on the way, that sends a byte now and then would otherwise hold the
// start-up for as long as it likes.
struct UpdateDeadline
{
    std::chrono::milliseconds base{std::chrono::minutes(2)};
    uint64_t slowestBytesPerSecond = 4096;

    std::chrono::milliseconds For(uint64_t maxBytes) const;
};

// The file name an address is saved under: the part after its last "/" or "\"; empty when
// that part is no plain file name ("", "." or "..").
std::string UpdateLocalName(const std::string& url);

// Fetches url, never from a cache, into targetDir (created when missing) under its local name,
// replacing a file of that name. The body streams into a temporary file beside the target in
// blocks of 4096 bytes, reporting progress after each block when progress is set; the target
// is replaced only once the whole body is in. Fails (nothing left behind) on a status above
// 299, a redirect, a broken transfer, a write error, an empty body, a body longer than
// maxBytes, or an answer not in whole by deadline.For(maxBytes). net bounds the connection's
// waits. Returns the target path.
std::optional<std::string> DownloadUpdateFile(const std::string& url, const std::string& targetDir,
                                              const UpdateFileProgress& progress, const NetSettings& net,
                                              uint64_t maxBytes, const UpdateDeadline& deadline = {});
