#pragma once
#include <filesystem>

namespace quorvane {

// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes. Empty path when it could not be made.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quorvane
