/*
 * Tests brotli_decompress, which takes compressed bytes and returns the decoded text or an error.
 * One test decodes every compressed file in the reference data directory and compares it with the
 * uncompressed file of the same base name. The other test damages a known-good stream and expects
 * each damaged version to be refused.
 */
#include "brotli_decode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Every X.compressed and X.compressed.NN of the reference test data decodes to X.
TEST(BrotliDecode, ReferenceTestData) {
    const fs::path dir = fs::path(QUORVANE_TESTDATA_DIR) / "brotli-testdata";
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const auto at = name.find(".compressed");
        // Files without .compressed in the name are expected outputs, read only as references.
        if (at == std::string::npos) continue;
        SCOPED_TRACE(name);
        const auto decoded = brotli_decompress(read_bytes(entry.path()));
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        // The reference name is everything before .compressed, so X.compressed and X.compressed.NN
        // both compare against X.
        EXPECT_TRUE(*decoded == as_text(read_bytes(dir / name.substr(0, at))));
        ++checked;
    }
    EXPECT_EQ(checked, 36);  // the number of compressed files in the data set
}

TEST(BrotliDecode, RejectsTruncatedDamagedAndTrailingInput) {
    const fs::path dir = fs::path(QUORVANE_TESTDATA_DIR) / "brotli-testdata";
    const auto good = read_bytes(dir / "quickfox_repeated.compressed");
    ASSERT_TRUE(brotli_decompress(good).has_value());

    // Dropping the last three bytes leaves an unfinished stream.
    const std::vector<std::uint8_t> truncated(good.begin(), good.end() - 3);
    EXPECT_FALSE(brotli_decompress(truncated).has_value());

    auto trailing = good;
    // A single zero byte after a complete stream is refused: the input must end where the stream
    // ends.
    trailing.push_back(0);
    EXPECT_FALSE(brotli_decompress(trailing).has_value());

    EXPECT_FALSE(brotli_decompress(std::vector<std::uint8_t>{}).has_value());
    const std::vector<std::uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(brotli_decompress(garbage).has_value());
}

}  // namespace
}  // namespace quorvane
