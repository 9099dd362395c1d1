/*
 * Does the updater program's work once the client has ended. RunUpdater takes the client's process
 * id, restart command and component paths from its arguments, then waits with WaitForProcessEnd.
 * It puts the components in place with InstallComponents and restarts the client through
 * SplitRestartCommand. InstallComponents records each finished replacement so RollBack can undo
 * them in reverse order when a later one fails. The .bak copies are removed only after every
 * component is in place.
 */
#include "update/UpdateInstaller.h"

#include "platform/Files.h"
#include "platform/Processes.h"
#include "service/Text.h"
#include "update/SzddFile.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

bool WaitForProcessEnd(long pid)
{
    // Non-positive ids are refused. Otherwise the loop polls every 100 ms for as long as the
    // process runs.
    if (pid <= 0)
        return false;
    while (ProcessIsRunning(pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
}

namespace {
bool EndsWithNew(const std::string& name)
{
    if (name.size() < 4)
        return false;
    // Example: "Daubmate.EXE_NEW" matches, and the target becomes "Daubmate.EXE".
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == "_new";
}

struct Replaced
{
    std::string target;
    bool hadOld = false;
};

fs::path P(const std::string& path)
{
    return PathFromUtf8(path);
}

// The newest step is undone first. A replaced file gets its .bak back by rename, and a file that
// did not exist before is removed. Errors are ignored so that every step gets its turn.
void RollBack(const std::vector<Replaced>& done)
{
    std::error_code ec;
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        if (it->hadOld)
            fs::rename(P(it->target + ".bak"), P(it->target), ec);
        else
            fs::remove(P(it->target), ec);
    }
}
} // namespace

bool InstallComponents(const std::vector<std::string>& components)
{
    std::vector<Replaced> done;
    std::vector<std::string> expandedTemps;
    for (const std::string& component : components) {
        std::string target;
        std::string source = component;
        if (EndsWithNew(component)) {
            target = component.substr(0, component.size() - 4);
        } else {
            // An SZDD component names its target in its header. A missing name, or one equal to
            // the compressed file itself, refuses the whole set after the earlier steps are
            // undone.
            const auto name = SzddExpandedName(component);
            if (!name || *name == component) {
                RollBack(done);
                return false;
            }
            target = *name;
            // Expanding to NAME.upd first keeps the final step a single rename onto the target.
            source = target + ".upd";
            if (!ExpandSzdd(component, source)) {
                RollBack(done);
                return false;
            }
        }
        std::error_code ec;
        // hadOld says whether rollback has an old file to restore.
        Replaced step{target, fs::exists(P(target), ec)};
        // The old file stays as a hard link beside it until every file is in place; the new one
        // then replaces the name in one rename, so the name never points to a half file.
        if (step.hadOld) {
            // A stale .bak is cleared first because create_hard_link fails on an existing name.
            fs::remove(P(target + ".bak"), ec);
            fs::create_hard_link(P(target), P(target + ".bak"), ec);
            // Where a hard link cannot be made, a copy keeps the old contents instead.
            if (ec)
                fs::copy_file(P(target), P(target + ".bak"), fs::copy_options::overwrite_existing, ec);
            if (ec) {
                RollBack(done);
                return false;
            }
        }
        fs::rename(P(source), P(target), ec);
        if (ec) {
            // After a failed rename the target still holds the old file, so only this step's .bak
            // is dropped.
            fs::remove(P(target + ".bak"), ec);
            RollBack(done);
            return false;
        }
        // A step is recorded only after its rename succeeded, so RollBack touches only files that
        // were really replaced.
        done.push_back(step);
    }
    std::error_code ec;
    // The old files are dropped only now, once no rollback can be needed.
    for (const Replaced& step : done)
        if (step.hadOld)
            fs::remove(P(step.target + ".bak"), ec);
    return true;
}

std::vector<std::string> SplitRestartCommand(const std::string& command)
{
    const std::string text = Trim(command);
    // "null" means no restart is wanted.
    if (text.empty() || text == "null")
        return {};
    std::vector<std::string> parts;
    size_t pos = 0;
    // A program in double quotes may hold blanks ("C:\Program Files (x86)\...").
    if (text.front() == '"') {
        // A quote that is never closed makes the rest of the text the program.
        const size_t close = text.find('"', 1);
        parts.push_back(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        pos = close == std::string::npos ? text.size() : close + 1;
    }
    // The text is split on single blanks, and the empty parts from runs of blanks are skipped.
    // Example: '"C:\Program Files\dm.exe" -a  b' gives "C:\Program Files\dm.exe", "-a", "b".
    while (pos < text.size()) {
        const size_t end = text.find(' ', pos);
        const std::string part = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return parts;
}

int RunUpdater(const std::vector<std::string>& args)
{
    long pid = 0;
    if (args.empty())
        return 2;
    // The whole first argument must be a number, so "12a" is refused. Exit code 2 means nothing
    // was installed or started.
    const auto [end, ec] = std::from_chars(args[0].data(), args[0].data() + args[0].size(), pid);
    if (ec != std::errc() || end != args[0].data() + args[0].size() || !WaitForProcessEnd(pid))
        return 2;
    // args[1] is the restart command and everything from index 2 on is a component. With only a
    // process id the list is empty and InstallComponents succeeds at once.
    const std::vector<std::string> components(args.begin() + std::min<size_t>(2, args.size()), args.end());
    const bool installed = InstallComponents(components);
    const std::vector<std::string> command = SplitRestartCommand(args.size() > 1 ? args[1] : "null");
    // The client starts again even when the new files could not be put in place: the old ones
    // are back and the user keeps a working program.
    if (!command.empty())
        StartDetachedProgram(command[0], std::vector<std::string>(command.begin() + 1, command.end()));
    // 1 means the components were not put in place and the earlier steps were rolled back.
    return installed ? 0 : 1;
}
