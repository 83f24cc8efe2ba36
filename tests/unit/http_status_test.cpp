/*
 * Checks reason_phrase against the IANA HTTP status code registry, which is read from a JSON test
 * file. For every code from 0 to 999, a phrase must exist exactly when the registry gives that
 * code an RFC-defined name, and the phrase must equal that name.
 */
#include "http_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

namespace quorvane {
namespace {

// Every code of the IANA registry that an RFC defines has its registered name;
// unused, unassigned and temporary codes have none.
TEST(ReasonPhrase, MatchesTheRegistry) {
    std::ifstream file(QUORVANE_TESTDATA_DIR "/http-status/iana-http-status-codes.json");
    ASSERT_TRUE(file) << "test data missing";
    const auto registry = nlohmann::json::parse(file);
    std::map<int, std::string> expected;
    for (const auto& row : registry["codes"]) {
        const std::string name = row["description"];
        const std::string comment = row["registry_comment"];
        // A code counts only when its registry comment cites an RFC and is not marked TEMPORARY.
        const bool defined_by_rfc = comment.find(":rfc:") != std::string::npos &&
                                    comment.find("TEMPORARY") == std::string::npos;
        if (defined_by_rfc && name != "(Unused)" && name != "Unassigned") expected[row["code"]] = name;
    }
    // Guards against a truncated or misread data file, which would let the loop below pass while
    // checking almost nothing.
    ASSERT_GT(expected.size(), 50u);
    for (int code = 0; code < 1000; ++code) {
        const auto phrase = reason_phrase(code);
        const auto it = expected.find(code);
        if (it == expected.end()) {
            EXPECT_FALSE(phrase.has_value()) << code;
        } else {
            ASSERT_TRUE(phrase.has_value()) << code;
            EXPECT_EQ(*phrase, it->second) << code;
        }
    }
}

}  // namespace
}  // namespace quorvane
