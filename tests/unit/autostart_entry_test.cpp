/*
 * Checks the desktop autostart entry. autostart_entry builds an entry from a config directory, an
 * identifier, a display name and a program path, and autostart_entry_text renders it as key-file
 * text. write_autostart, remove_autostart and autostart_is_on act on the file in that directory's
 * autostart folder. The first two tests read only the rendered text, picking out the Exec and Name
 * lines. The last two run against a TempDir and check the file on disk, with errors returned as
 * text in the result's error side.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "autostart.h"
#include "sim/temp_dir.h"

namespace quorvane {
namespace {

// Reads the whole file as one string through the stream buffer, keeping newlines as written.
std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Quoted only where a reserved character demands it: xdg-open without a
// recognised desktop keeps the quotes as part of the program's name.
TEST(AutostartEntry, ExecQuotesThePathOnlyWhereTheDesktopEntryRulesDemand) {
    struct Case {
        const char* exec;
        const char* line;
    };
    const Case cases[] = {
        {"/usr/bin/quorvane", "Exec=/usr/bin/quorvane"},
        {"/opt/a=b+c,d@é.x/q", "Exec=/opt/a=b+c,d@é.x/q"},
        // "%" begins a field code, quoted or not.
        {"/opt/100%/q", "Exec=/opt/100%%/q"},
        {"/opt/my apps/quorvane", R"(Exec="/opt/my apps/quorvane")"},
        {"/opt/a%b c/q", R"(Exec="/opt/a%%b c/q")"},
        // Quoting escapes first, then the string escapes double every backslash.
        {"/opt/a\"b/q", R"(Exec="/opt/a\\"b/q")"},
        {"/opt/$HOME`x`/q", R"(Exec="/opt/\\$HOME\\`x\\`/q")"},
        {"/opt/back\\slash/q", R"(Exec="/opt/back\\\\slash/q")"},
        {"/opt/tab\tand\nnewline/q", R"(Exec="/opt/tab\tand\nnewline/q")"},
    };
    const auto exec_line = [](const std::string& exec) {
        const auto text = autostart_entry_text(autostart_entry("/home/u/.config", "com.example.app", "App", exec));
        // Searches for the key after a newline, so only a line that starts with Exec= matches.
        // When there is none, the whole text is returned so the failed expectation shows it.
        const auto start = text.find("\nExec=");
        // Cuts from just after the newline up to the next newline. If Exec were the last line
        // without a newline, find gives npos and substr takes the rest of the text.
        return start == std::string::npos ? text : text.substr(start + 1, text.find('\n', start + 1) - start - 1);
    };
    for (const auto& c : cases) EXPECT_EQ(exec_line(c.exec), c.line) << c.exec;
    // Each of the other reserved characters is enough on its own.
    for (const char c : std::string_view("'><~|&;*?#()")) {
        const std::string exec = std::string("/opt/a") + c + "b/q";
        EXPECT_EQ(exec_line(exec), "Exec=\"" + exec + "\"") << c;
    }
}

TEST(AutostartEntry, TheNameIsAStringValueWithoutFieldCodes) {
    const auto text = autostart_entry_text(autostart_entry("/home/u/.config", "com.example.app", " 100% \\ done\n",
                                                           "/usr/bin/quorvane"));
    // Name is a plain string value. The leading space becomes \s while inner spaces stay, the
    // backslash and newline are escaped, and the single % is kept because there are no field codes
    // to double it for.
    EXPECT_NE(text.find("\nName=\\s100% \\\\ done\\n\n"), std::string::npos) << text;
}

TEST(AutostartEntry, SwitchingOnWritesTheEntryAndOffRemovesIt) {
    TempDir config;
    const auto entry = autostart_entry(config.path(), "com.dallomar.quorvane", "Quorvane", "/usr/bin/quorvane");
    EXPECT_EQ(entry.file, config.path() / "autostart" / "com.dallomar.quorvane.desktop");

    // Before anything is written, the missing file counts as off, not as an error.
    ASSERT_TRUE(autostart_is_on(entry).has_value());
    EXPECT_FALSE(*autostart_is_on(entry));

    ASSERT_TRUE(write_autostart(entry).has_value());
    EXPECT_EQ(read_all(entry.file),
              "[Desktop Entry]\nType=Application\nName=Quorvane\nExec=/usr/bin/quorvane\nTerminal=false\n");
    EXPECT_EQ(autostart_is_on(entry), true);

    ASSERT_TRUE(remove_autostart(entry).has_value());
    EXPECT_FALSE(std::filesystem::exists(entry.file));
    EXPECT_EQ(autostart_is_on(entry), false);
    EXPECT_TRUE(remove_autostart(entry).has_value()) << "switching off twice is not a failure";
}

TEST(AutostartEntry, AHiddenEntryCountsAsOffAndADamagedOneIsAnError) {
    TempDir config;
    const auto entry = autostart_entry(config.path(), "com.dallomar.quorvane", "Quorvane", "/usr/bin/quorvane");
    std::filesystem::create_directories(entry.file.parent_path());

    // The entry exists, but Hidden=true makes it count as switched off.
    std::ofstream(entry.file) << "[Desktop Entry]\nType=Application\nName=Quorvane\nExec=quorvane\nHidden=true\n";
    EXPECT_EQ(autostart_is_on(entry), false);

    // Text without a group header cannot be read as a key file, so the check fails, and its error
    // must contain the file's path.
    std::ofstream(entry.file, std::ios::trunc) << "not a key file\n";
    const auto damaged = autostart_is_on(entry);
    ASSERT_FALSE(damaged.has_value());
    EXPECT_NE(damaged.error().find(entry.file.string()), std::string::npos) << damaged.error();
}

}  // namespace
}  // namespace quorvane
