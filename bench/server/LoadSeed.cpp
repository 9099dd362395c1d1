// Accounts for the load generator: "<letter>load<k>" for k below N (the letters a to z in turn,
// so every contact search finds some), all with the password "load-password" hashed at the
// production cost once, written in one transaction. Existing names are left as they are.
//   bench_server_seed --db FILE|URL --users N
#include "server/OpenStorage.h"
#include "server/PasswordHasher.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5 || std::string(argv[1]) != "--db" || std::string(argv[3]) != "--users") {
        std::fprintf(stderr, "usage: %s --db FILE|URL --users N\n", argv[0]);
        return 2;
    }
    const int users = std::atoi(argv[4]);
    const auto storage = OpenStorage(argv[2], 1);
    const PasswordHasher hasher(PasswordHasher::Cost::Interactive);
    const std::string hash = hasher.Hash("load-password");
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    int created = 0;
    storage->InTransaction([&] {
        for (int k = 0; k < users; ++k) {
            const std::string name = std::string(1, static_cast<char>('a' + k % 26)) + "load" + std::to_string(k);
            if (storage->CreateUser(name, name + "@load.example", hash, now))
                ++created;
        }
    });
    std::printf("%d accounts created, %lld in all\n", created, static_cast<long long>(storage->CountUsers()));
    return 0;
}
