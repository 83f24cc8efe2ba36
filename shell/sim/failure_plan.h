#pragma once
// Failures that a test asks the simulated desktop to give, by operation name.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class FailurePlan {
public:
    // `times` failures of `op`, each with `text`; a negative count fails for good.
    // An operation name the simulated desktop does not know ends the test run:
    // a misspelt name would otherwise make a test pass for the wrong reason.
    void fail(std::string_view op, std::string text, int times);
    void clear() { plans_.clear(); }
    // The failure for this attempt of `op`, if one is due; counts it.
    std::optional<std::string> take(std::string_view op);

    static bool known(std::string_view op);

private:
    struct Plan {
        std::string text;
        int remaining = 0;
    };
    std::map<std::string, Plan, std::less<>> plans_;
};

}  // namespace quorvane
