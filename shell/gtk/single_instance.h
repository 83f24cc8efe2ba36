#pragma once
// One running instance per user session: the first process owns the
// application's name on the session bus; a later one hands its arguments and
// working directory to it and ends.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quorvane {

class SingleInstance {
public:
    using HandOver = std::function<void(std::vector<std::string> args, std::string cwd)>;

    // Claims `identifier` on the session bus for this process; `on_hand_over`
    // runs on the event loop for each later process. When another process
    // holds the name, `argv` and the working directory go to it and the
    // process ends here with status 0.
    static Result<std::unique_ptr<SingleInstance>> claim(std::string_view identifier,
                                                         const std::vector<std::string>& argv,
                                                         HandOver on_hand_over);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    struct Impl;  // the GApplication and its handler

private:
    explicit SingleInstance(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvane
