// Stand-in for libFuzzer's driver in ordinary builds: feeds every corpus file to the target,
// then mutated copies of them (seeded, so a failure repeats), so the parsers meet garbage in
// every test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// The target this driver runs is whichever fuzz file is linked with it; each defines this same
// function.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        // Each argument names a corpus folder; with an error_code the iterator ends at once on a
        // missing folder instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(argv[i], ec)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            inputs.push_back(s.str());
        }
    }
    // An empty input always runs too, so with no folders there are still 1 + 300 runs.
    inputs.emplace_back();
    // A fixed seed gives the same mutations every run, so a crashing input comes back.
    std::mt19937 random(12345);
    size_t runs = 0;
    for (const std::string& input : inputs) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        ++runs;
        for (int round = 0; round < 300; ++round) {
            std::string m = input;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                // On an empty string the position is 0, where an insert is still valid.
                const size_t at = m.empty() ? 0 : random() % m.size();
                switch (random() % 4) {
                case 0:
                    if (!m.empty())
                        m[at] = static_cast<char>(random());
                    break;
                case 1:
                    m.insert(at, 1, static_cast<char>(random()));
                    break;
                case 2:
                    if (!m.empty())
                        m.erase(at, 1 + random() % 8);
                    break;
                default:
                    // Truncates at the chosen position; at 0 the input becomes empty.
                    m = m.substr(0, at);
                    break;
                }
            }
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(m.data()), m.size());
            ++runs;
        }
    }
    // The count is (corpus files + 1) * 301.
    std::printf("%zu inputs replayed without a crash\n", runs);
    return 0;
}
