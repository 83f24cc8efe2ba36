// Process entry: the program on the Linux desktop's shell.
#include <string>
#include <vector>

#include "gtk_shell.h"
#include "lib.h"

int main(int argc, char** argv) {
    quorvane::GtkShell shell(std::vector<std::string>(argv, argv + argc));
    quorvane::run(shell);
}
