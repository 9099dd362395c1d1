// The e-mail check fed arbitrary text: it never crashes, and on texts short enough for the
// plain whole-text search it gives the same verdict as that search.
#include "accounts/EmailCheck.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool passes = PassesEmailCheck(text);
    if (text.size() <= 200) {
        static const std::regex pattern(R"([_a-zA-Z\d\-\.]+@([_a-zA-Z\d\-]+(\.[_a-zA-Z\d\-]+)+))");
        if (passes != std::regex_search(text, pattern))
            std::abort();
    }
    return 0;
}
