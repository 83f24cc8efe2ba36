/*
 * Takes a later start's arguments and working directory and drops them, since the body does
 * nothing.
 */
#include "second_instance.h"

namespace quorvane {

void handle_second_instance(App&, std::vector<std::string>, std::string) {}

}  // namespace quorvane
