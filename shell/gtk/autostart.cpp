/*
 * Manages the freedesktop autostart entry behind start at login. autostart_entry derives the file
 * path from config_home, and autostart_entry_text renders the key file with desktop_entry.h
 * escaping. The other functions read, write and delete that file. Filesystem calls take an
 * error_code rather than throwing, and each failure becomes a Result whose text names the path and
 * the system or GLib reason.
 */
#include "autostart.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include <glib.h>

#include "desktop_entry.h"

namespace quorvane {
namespace {

// Reads the current errno, so it must be called before anything else can change it.
std::string errno_text(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

AutostartEntry autostart_entry(const std::filesystem::path& config_home, std::string_view identifier,
                               std::string_view name, const std::filesystem::path& exec) {
    return {config_home / "autostart" / (std::string(identifier) + ".desktop"), std::string(name), exec};
}

std::string autostart_entry_text(const AutostartEntry& entry) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + desktop_entry_string(entry.name) + "\n"
           "Exec=" + desktop_entry_exec(entry.exec) + "\n"
           "Terminal=false\n";
}

Result<bool> autostart_is_on(const AutostartEntry& entry) {
    std::error_code ec;
    // exists gives false with an error code when it cannot tell; only a clean false means there is
    // no entry, which counts as off.
    if (!std::filesystem::exists(entry.file, ec)) {
        if (ec) return fail("cannot read " + entry.file.string() + ": " + ec.message());
        return false;
    }
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    bool on = false;
    if (g_key_file_load_from_file(file, entry.file.c_str(), G_KEY_FILE_NONE, &error)) {
        // With a null error pointer, a missing Hidden key reads as false, so an entry without
        // Hidden counts as on.
        on = !g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr);
    }
    g_key_file_free(file);
    // error is set only when loading failed; its message is copied before the GError is freed.
    if (error != nullptr) {
        std::string text = "cannot read " + entry.file.string() + ": " + error->message;
        g_error_free(error);
        return fail(text);
    }
    return on;
}

Result<void> write_autostart(const AutostartEntry& entry) {
    std::error_code ec;
    std::filesystem::create_directories(entry.file.parent_path(), ec);
    if (ec) return fail("cannot create " + entry.file.parent_path().string() + ": " + ec.message());
    // Written beside and renamed, so a session never reads half an entry.
    auto partial = entry.file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << autostart_entry_text(entry);
        // The stream closes at the end of this block, so the text is complete on disk before the
        // rename.
        if (!out.flush()) return fail(errno_text("cannot write", partial));
    }
    std::filesystem::rename(partial, entry.file, ec);
    if (ec) return fail("cannot write " + entry.file.string() + ": " + ec.message());
    return {};
}

Result<void> remove_autostart(const AutostartEntry& entry) {
    std::error_code ec;
    // remove reports no error for a file that is already gone, so switching off twice succeeds.
    std::filesystem::remove(entry.file, ec);
    if (ec) return fail("cannot remove " + entry.file.string() + ": " + ec.message());
    return {};
}

}  // namespace quorvane
