/*
 * Creates a uniquely named directory under the system temporary folder and deletes it with its
 * contents on destruction; any failure leaves the path empty.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace quorvane {

TempDir::TempDir() {
    std::error_code error;
    const auto base = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::string pattern = (base / "quorvane-sim-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorvane
