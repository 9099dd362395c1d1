// The response parser fed arbitrary bytes: in one piece and in small pieces, the two must agree.
#include "service/HttpResponseParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto run = [&](size_t step) {
        std::string body;
        HttpResponseParser parser([&](std::string_view chunk) {
            body.append(chunk);
            return true;
        });
        for (size_t i = 0; i < input.size() && parser.GetState() == HttpResponseParser::State::Reading; i += step)
            parser.Feed(input.substr(i, step));
        parser.Finish();
        return std::make_pair(parser.GetState(), body);
    };
    if (run(size == 0 ? 1 : size) != run(3))
        std::abort();
    return 0;
}
