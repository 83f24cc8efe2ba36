// quorvane-desktop-entry PROGRAM
//
// Prints the desktop entry an installation puts in share/applications, for
// the program installed at PROGRAM (an absolute path): the desktop's launchers
// start `PROGRAM URL` for quorvane: URLs, which is how the browser's sign-in
// callback reaches the program. `cmake --install` runs it once the prefix is
// known (src/CMakeLists.txt).
#include <cstdio>
#include <filesystem>

#include "desktop_entry.h"

int main(int argc, char** argv) {
    if (argc != 2 || !std::filesystem::path(argv[1]).is_absolute()) {
        std::fputs("usage: quorvane-desktop-entry /ABSOLUTE/PATH/OF/quorvane\n", stderr);
        return 2;
    }
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Quorvane\n"
                              "Comment=Encrypted text snippets, one keystroke away\n"
                              "Exec=" + quorvane::desktop_entry_exec(argv[1], "%u") + "\n"
                              "Icon=quorvane\n"
                              "Terminal=false\n"
                              "NoDisplay=false\n"
                              "Categories=Utility;\n"
                              "MimeType=x-scheme-handler/quorvane;\n";
    if (std::fputs(entry.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::perror("quorvane-desktop-entry: cannot write the entry");
        return 1;
    }
    return 0;
}
