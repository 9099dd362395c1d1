// The service's pages fed arbitrary requests: a path line, then "name=value" lines (values are
// raw bytes, as after query decoding) and optionally a "Host:" line. Every answer must be a
// clear one (200, 400 or 404, or 429 and 503 with a Retry-After; never an exception), and every
// XML answer must load with its item count matching "size".
#include "server/DemoSeed.h"
#include "server/ServerPages.h"
#include "server/SqliteStorage.h"

#include <cstdint>
#include <cstdlib>
#include <pugixml.hpp>
#include <sstream>
#include <string>

namespace {
struct Service
{
    SqliteStorage storage{":memory:"};
    PasswordHasher hasher{PasswordHasher::Cost::Minimum};
    ServerPages pages{storage, hasher, ServiceSettings{"", {{"127.0.0.1", "6667"}}, "", "127.0.0.1:8080"},
                      [] { return int64_t{1'800'000'000}; }};

    Service()
    {
        std::ostringstream log;
        SeedDemo(storage, hasher, 1'800'000'000, log);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Service service;
    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    PageRequest request;
    request.remoteAddress = "127.0.0.1";
    std::getline(input, request.path);
    std::string line;
    while (std::getline(input, line)) {
        if (line.starts_with("Host:")) {
            request.host = line.substr(5);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            request.params.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    const PageResponse response = service.pages.Handle(request);
    const bool comeBackLater = (response.status == 429 || response.status == 503) && response.retryAfterSeconds > 0;
    if (response.status != 200 && response.status != 400 && response.status != 404 && !comeBackLater)
        std::abort();
    if (response.contentType.starts_with("text/xml")) {
        pugi::xml_document document;
        if (!document.load_string(response.body.c_str(), pugi::parse_default | pugi::parse_ws_pcdata))
            std::abort();
        const pugi::xml_node root = document.document_element();
        if (root.attribute("size")) {
            const auto items = static_cast<size_t>(std::distance(root.children().begin(), root.children().end()));
            if (root.attribute("size").as_ullong() != items)
                std::abort();
        }
    }
    return 0;
}
