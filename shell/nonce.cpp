#include "nonce.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/random.h>

namespace quorvane {

Result<std::uint64_t> random_nonce() {
    unsigned char bytes[8];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::string("random source: ") + std::strerror(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace quorvane
