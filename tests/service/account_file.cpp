#include "account_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

#include "snippet_cipher.h"

namespace quorvane::standin {

namespace {

constexpr std::size_t kMaxSize = 64 * 1024;

std::string mode_text(mode_t mode) {
    char text[8];
    // Only permission bits are kept: e.g. a mode of 0100644 prints as 0644.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// The file's text, read through one descriptor so that what was checked is what is read.
std::expected<std::string, std::string> read_private_file(const std::string& name) {
    // O_NOFOLLOW: a link would let the check see one file and a later reader another.
    // O_NONBLOCK: a FIFO must be refused, not waited on.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP) return std::unexpected(name + " is a symbolic link, not a regular file");
        return std::unexpected("cannot open " + name + ": " + std::strerror(errno));
    }
    struct stat st {};
    std::expected<std::string, std::string> result;
    if (::fstat(fd, &st) != 0) {
        result = std::unexpected("cannot read " + name + ": " + std::strerror(errno));
    } else if (!S_ISREG(st.st_mode)) {
        result = std::unexpected(name + " is not a regular file");
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        result = std::unexpected(name + " has mode " + mode_text(st.st_mode) +
                                 ": it holds a password, so only its owner may read it (chmod 600 " + name + ")");
    } else if (static_cast<std::size_t>(st.st_size) > kMaxSize) {
        result = std::unexpected(name + " is larger than an account file can be");
    } else {
        // Sized from fstat; if the file shrinks while being read, the text is cut to what arrived.
        std::string text(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Zero is end of file; any other error ends the read with what was already read.
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        result = std::move(text);
    }
    ::close(fd);
    return result;
}

}  // namespace

std::expected<Account, std::string> read_account_file(const std::filesystem::path& file) {
    const std::string name = file.string();
    const auto text = read_private_file(name);
    if (!text) return std::unexpected(text.error());

    std::map<std::string, std::string> fields;
    std::istringstream lines(*text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.empty()) continue;
        const auto eq = line.find('=');
        // The key is the text before the first '='; the value may hold more '=' signs.
        const std::string key = line.substr(0, eq);
        if (eq == std::string::npos || (key != "token" && key != "salt" && key != "password"))
            return std::unexpected(name + " line " + std::to_string(number) +
                                   ": wants token=, salt= or password=");
        if (!fields.emplace(key, line.substr(eq + 1)).second)
            return std::unexpected(name + " has " + key + "= twice");
    }
    for (const char* key : {"token", "salt", "password"})
        if (fields[key].empty()) return std::unexpected(name + " has no " + key + "=");
    // Only decoding is checked; the stored salt keeps its text as written.
    if (!base64_decode(fields["salt"])) return std::unexpected(name + ": the salt is not standard Base64");
    return Account{fields["token"], fields["salt"], fields["password"]};
}

}  // namespace quorvane::standin
