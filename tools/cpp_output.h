#pragma once
// Small helpers for writing generated C++ sources.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace quorvane::tools {

// `text` as a C++ string literal, quotes included.
std::string cpp_string_literal(std::string_view text);
// The bytes as the body of an array initialiser, 16 a line.
std::string cpp_byte_list(std::span<const std::uint8_t> bytes);
// Writes `content` to `path` unless the file already holds exactly that, so an
// unchanged result does not make the build recompile.
Result<void> write_if_changed(const std::filesystem::path& path, std::string_view content);
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace quorvane::tools
