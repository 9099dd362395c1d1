/*
 * Fetches one update file into a folder through HttpClient, streaming the body into a temporary
 * file that becomes the target only once the transfer, every write and the flush succeeded.
 * TemporaryFile removes its file on every early return; UpdateDeadline turns the size limit into a
 * total answer timeout.
 */
#include "update/UpdateDownload.h"

#include "platform/Files.h"
#include "service/HttpClient.h"
#include "service/Text.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {
constexpr size_t BlockSize = 4096;

// A temporary file named by the system, removed unless kept.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::string& folder) : m_path(folder + "/WUPDXXXXXX")
    {
        // On failure the path is cleared so the destructor never removes a file matching the
        // template.
        m_file = CreateUniqueFile(m_path);
        if (!m_file)
            m_path.clear();
    }
    ~TemporaryFile()
    {
        Close();
        std::error_code ignored;
        if (!m_path.empty() && !m_kept)
            std::filesystem::remove(PathFromUtf8(m_path), ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    bool Write(std::string_view bytes) { return std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size(); }
    bool Close()
    {
        if (!m_file)
            return true;
        // Data is forced to disk before the rename makes it the target; flush and close must both
        // succeed.
        const bool ok = FlushToDisk(m_file);
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok && closed;
    }
    bool MoveTo(const std::string& target)
    {
        std::error_code ec;
        std::filesystem::rename(PathFromUtf8(m_path), PathFromUtf8(target), ec);
        m_kept = !ec;
        return m_kept;
    }

private:
    std::string m_path;
    FILE* m_file = nullptr;
    bool m_kept = false;
};
} // namespace

std::chrono::milliseconds UpdateDeadline::For(uint64_t maxBytes) const
{
    // A zero rate is taken as 1 so the division is defined.
    const uint64_t rate = std::max<uint64_t>(slowestBytesPerSecond, 1);
    // Divided before multiplying so large limits cannot overflow: for 10000 bytes at 4096 per
    // second, 2*1000 plus 1808*1000/4096 = 441 gives 2441 ms on top of base.
    return base + std::chrono::milliseconds(maxBytes / rate * 1000 + maxBytes % rate * 1000 / rate);
}

std::string UpdateLocalName(const std::string& url)
{
    const size_t cut = url.find_last_of("/\\");
    std::string name = cut == std::string::npos ? url : url.substr(cut + 1);
    // Also empty when url ends in a separator, as nothing follows it.
    if (name == "." || name == "..")
        return {};
    return name;
}

std::optional<std::string> DownloadUpdateFile(const std::string& url, const std::string& targetDir,
                                              const UpdateFileProgress& progress, const NetSettings& net,
                                              uint64_t maxBytes, const UpdateDeadline& deadline)
{
    const std::string name = UpdateLocalName(Trim(url));
    if (name.empty())
        return std::nullopt;
    const std::string folder = targetDir.empty() ? std::string(".") : targetDir;
    std::error_code ec;
    // Its error is ignored: an unusable folder shows up as the temporary file failing to open.
    std::filesystem::create_directories(PathFromUtf8(folder), ec);
    const std::string target = Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(name));

    TemporaryFile temp(folder);
    if (!temp.IsOpen())
        return std::nullopt;
    HttpRequestOptions options;
    options.userAgent = UpdateUserAgent;
    // Always the file as it is now on the server, never a copy kept on the way.
    options.extraHeaders = {{"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
    options.blockSize = BlockSize;
    options.net = net;
    options.maxBodyBytes = maxBytes;
    options.answerTimeout = deadline.For(maxBytes);
    HttpClient client(options);

    bool written = true;
    uint64_t received = 0;
    const HttpResult result = client.Get(
        Trim(url),
        [&](std::string_view chunk) {
            // The write's result is kept, so a failed write fails the call whatever the client
            // reports.
            written = temp.Write(chunk);
            return written;
        },
        [&](uint64_t bytes, std::optional<uint64_t> total) {
            // Holds the last count reported; zero afterwards means an empty body, refused below.
            received = bytes;
            if (progress)
                progress(target, static_cast<int64_t>(bytes), static_cast<int64_t>(total.value_or(0)));
        });
    if (!result.ok || !written || received == 0 || !temp.Close())
        return std::nullopt;
    // An old target is removed first; the error is ignored, as a missing target is expected.
    std::filesystem::remove(PathFromUtf8(target), ec);
    if (!temp.MoveTo(target))
        return std::nullopt;
    return target;
}
