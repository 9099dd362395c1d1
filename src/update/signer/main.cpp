// Publisher's tool for update control files (see Usage and Help below).
#include "platform/ProgramInfo.h"
#include "service/Text.h"
#include "update/ControlFileSignature.h"

#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <sodium.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
// Printed on any wrong command line, and placed in front of Help for --help.
constexpr const char* Usage =
    "Usage: daubmate-update-sign keygen SECRET_KEY_FILE\n"
    "       daubmate-update-sign sign SECRET_KEY_FILE CONTROL_FILE OUTPUT_FILE [--serial N] [--valid-days D]\n";
constexpr const char* Help =
    "Signs Daubmate's update control files.\n"
    "  keygen  makes a key pair, writes the secret key to SECRET_KEY_FILE (hex, readable by its owner\n"
    "          only, never over an existing file) and prints the public key, which clients are built\n"
    "          with (DAUBMATE_UPDATE_PUBLIC_KEY)\n"
    "  sign    writes CONTROL_FILE to OUTPUT_FILE with its release section (serial: the current time\n"
    "          in seconds unless given, so each signing outranks the last; expiry: D days from now,\n"
    "          30 unless given) and its signature section\n"
    "\n"
    "  --version  print the version and end\n"
    "  --help     print this text and end\n";

// Exit code 2 marks a wrong command line, while 1 marks a failed read, write or signing.
int UsageError()
{
    std::cerr << Usage;
    return 2;
}

// Returns the file's bytes unchanged. It fails only when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

int KeyGen(const std::string& secretFile)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // Makes an Ed25519 pair. The binary secret is wiped as soon as it has been turned into hex.
    crypto_sign_keypair(pk, sk);
    char pkHex[sizeof pk * 2 + 1];
    char skHex[sizeof sk * 2 + 1];
    sodium_bin2hex(pkHex, sizeof pkHex, pk, sizeof pk);
    sodium_bin2hex(skHex, sizeof skHex, sk, sizeof sk);
    sodium_memzero(sk, sizeof sk);
    // Never over an existing key, and never readable by others.
    const int fd = ::open(secretFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        std::cerr << "cannot create " << secretFile << " (does it exist already?)\n";
        return 1;
    }
    const std::string text = std::string(skHex) + "\n";
    // One write must take the whole text, so a short write counts as failure.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    sodium_memzero(skHex, sizeof skHex);
    if (::close(fd) != 0 || !ok) {
        std::cerr << "cannot write " << secretFile << "\n";
        return 1;
    }
    // The public key is printed only once the secret key is safely stored.
    std::cout << pkHex << "\n";
    return 0;
}

std::optional<int64_t> PositiveNumber(const std::string& text)
{
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number above zero, so "0", "-3" and "5d" are refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// The release stamp from the options after the three file names; nothing when they are wrong.
std::optional<ReleaseStamp> StampFromOptions(int argc, char** argv)
{
    // The defaults are serial = now and expiry 30 days later, which is 2,592,000 seconds.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    ReleaseStamp stamp{now, now + 30LL * 24 * 3600};
    // Options start at argv[5], after the program, the command and the three file names. They come
    // in option-value pairs, and a missing value is refused. A repeated option takes its last
    // value.
    for (int i = 5; i < argc; i += 2) {
        const std::string option = argv[i];
        const std::optional<int64_t> value = i + 1 < argc ? PositiveNumber(argv[i + 1]) : std::nullopt;
        // Validity is capped at 3660 days. Example: "--valid-days 7" sets expiry to now + 604,800.
        if (!value || (option == "--valid-days" && *value > 3660))
            return std::nullopt;
        if (option == "--serial")
            stamp.serial = *value;
        else if (option == "--valid-days")
            stamp.expires = now + *value * 24 * 3600;
        else
            return std::nullopt;
    }
    return stamp;
}

int Sign(const std::string& secretFile, const std::string& input, const std::string& output, const ReleaseStamp& stamp)
{
    std::string secret, text;
    if (!ReadFile(secretFile, secret) || !ReadFile(input, text)) {
        std::cerr << "cannot read " << secretFile << " or " << input << "\n";
        return 1;
    }
    // Trimming drops the newline KeyGen writes after the hex key.
    const std::string signedText = SignControlFile(text, Trim(secret), stamp);
    if (signedText.empty()) {
        std::cerr << secretFile << " holds no secret key, or " << input
                  << " already has a [release] serial or expiry (this tool writes them)\n";
        return 1;
    }
    // An existing output file is overwritten. Flushing reveals a write that failed.
    std::ofstream out(output, std::ios::binary);
    out << signedText;
    if (!out.flush()) {
        std::cerr << "cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // --help and --version are answered before any other argument is looked at.
    if (const auto answer = StandardOptionAnswer(std::vector<std::string>(argv + 1, argv + argc),
                                                 "daubmate-update-sign", std::string(Usage) + Help)) {
        std::cout << *answer;
        return 0;
    }
    // libsodium must be initialised before keys are made or files signed.
    if (sodium_init() < 0)
        return 1;
    const std::string command = argc > 1 ? argv[1] : "";
    // keygen takes exactly one file name, so any extra argument is a usage error.
    if (command == "keygen" && argc == 3)
        return KeyGen(argv[2]);
    if (command == "sign" && argc >= 5) {
        const std::optional<ReleaseStamp> stamp = StampFromOptions(argc, argv);
        if (!stamp)
            return UsageError();
        const int result = Sign(argv[2], argv[3], argv[4], *stamp);
        // The stamp is reported only when the signed file was written.
        if (result == 0)
            std::cout << "serial " << stamp->serial << ", expires " << FormatUtcTime(stamp->expires) << "\n";
        return result;
    }
    return UsageError();
}
