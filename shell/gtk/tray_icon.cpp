/*
 * Shows tray icons as AppIndicator items, each with a picture file and a GTK menu. The first
 * create makes a private folder, and each icon's RGBA pixels are saved there as a numbered PNG
 * whose path becomes the indicator's icon. build_menu stores each clickable item's id on the item
 * and sends its activate signal to Impl::activated, which passes the id to on_click. set_menu
 * swaps in a new menu and destroys the old one from an idle callback. The destructor releases
 * indicators and menus, then removes each picture and finally the folder.
 */
#include "tray_icon.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace quorvane {
namespace {

// The object-data key under which each clickable menu item keeps its own copy of its id.
constexpr const char* ITEM_ID_KEY = "quorvane-menu-item-id";

std::string take_message(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    return text;
}

// A folder only this user can enter, for the tray pictures: tray hosts read
// an icon from a file, so each picture is written once and its path passed on.
Result<std::string> make_private_folder() {
    // The runtime folder is used only when it names an existing absolute directory; otherwise, or
    // when no folder can be made there, the system's temporary folder is tried.
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && g_path_is_absolute(runtime) && g_file_test(runtime, G_FILE_TEST_IS_DIR)) {
        // The X's are replaced with a unique suffix, so process 4242 gets a folder named
        // quorvane-4242- followed by six characters.
        const std::string name = "quorvane-" + std::to_string(getpid()) + "-XXXXXX";
        gchar* path = g_build_filename(runtime, name.c_str(), nullptr);
        if (g_mkdtemp_full(path, 0700) != nullptr) {
            std::string folder = path;
            g_free(path);
            return folder;
        }
        g_free(path);
    }
    GError* error = nullptr;
    gchar* path = g_dir_make_tmp("quorvane-XXXXXX", &error);
    if (path == nullptr) return fail("no folder for the tray picture: " + take_message(error));
    std::string folder = path;
    g_free(path);
    return folder;
}

Result<void> write_png(const RgbaImage& image, const std::string& path) {
    // A side of at most INT_MAX / 4 keeps the row stride (width * 4) within an int, which
    // gdk-pixbuf takes; a 16 x 16 picture must bring exactly 1024 bytes.
    constexpr auto max_side = static_cast<std::uint32_t>(std::numeric_limits<int>::max() / 4);
    if (image.width == 0 || image.height == 0 || image.width > max_side || image.height > max_side ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return fail("the tray picture's pixels do not match its size");
    // The pixbuf borrows the pixels and has no destroy function, so it is released before `image`
    // can go.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(image.width), static_cast<int>(image.height),
                                                 static_cast<int>(image.width * 4), nullptr, nullptr);
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) return fail("the tray picture could not be written: " + take_message(error));
    return {};
}

struct Icon {
    std::string id;
    AppIndicator* indicator = nullptr;
    GtkWidget* menu = nullptr;  // a reference of our own: the indicator drops its one when the menu is replaced
    std::string picture;        // its file
};

// Destroys the menu's widgets, then drops the reference that build_menu took with
// g_object_ref_sink.
void discard_menu(GtkWidget* menu) {
    gtk_widget_destroy(menu);
    g_object_unref(menu);
}

gboolean discard_menu_when_idle(gpointer menu) {
    discard_menu(static_cast<GtkWidget*>(menu));
    return G_SOURCE_REMOVE;
}

}  // namespace

struct TrayIcons::Impl {
    std::function<void(std::string id)> on_click;
    std::string folder;  // made at the first icon
    std::vector<Icon> icons;
    // Counts every picture ever written, so each file gets a new name: the first is icon-1.png,
    // and a failed write still uses up its number.
    unsigned pictures = 0;

    // Returns a pointer into `icons`, which stays valid only until the next push_back in create.
    Icon* find(std::string_view id) {
        for (auto& icon : icons)
            if (icon.id == id) return &icon;
        return nullptr;
    }

    static void activated(GtkMenuItem* item, gpointer data) {
        // A disabled item gives no click, whatever a tray host sends.
        if (!gtk_widget_is_sensitive(GTK_WIDGET(item))) return;
        const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), ITEM_ID_KEY));
        // A copy: the click may replace the menu, and this item with it.
        std::string clicked = id != nullptr ? id : "";
        auto* self = static_cast<Impl*>(data);
        if (self->on_click) self->on_click(std::move(clicked));
    }

    GtkWidget* build_menu(const Menu& menu) {
        GtkWidget* shell = gtk_menu_new();
        for (const auto& entry : menu.entries) {
            GtkWidget* item = nullptr;
            // Separators carry no id and no handler, so they never reach on_click.
            if (entry.kind == MenuEntry::Kind::Separator) {
                item = gtk_separator_menu_item_new();
            } else {
                // A plain label: no mnemonic, so a "_" in a title is shown as written.
                item = gtk_menu_item_new_with_label(entry.label.c_str());
                g_object_set_data_full(G_OBJECT(item), ITEM_ID_KEY, g_strdup(entry.id.c_str()), g_free);
                // Passes the Impl as data so that activated can reach on_click; the id travels on
                // the item itself.
                g_signal_connect(item, "activate", G_CALLBACK(&Impl::activated), this);
                gtk_widget_set_sensitive(item, entry.enabled ? TRUE : FALSE);
            }
            gtk_menu_shell_append(GTK_MENU_SHELL(shell), item);
        }
        gtk_widget_show_all(shell);
        // Turns the floating reference into one owned by the Icon, which discard_menu releases.
        return GTK_WIDGET(g_object_ref_sink(shell));
    }
};

TrayIcons::TrayIcons(std::function<void(std::string id)> on_click) : impl_(std::make_unique<Impl>()) {
    impl_->on_click = std::move(on_click);
}

// Pictures are removed before the folder, because g_rmdir removes only an empty directory.
TrayIcons::~TrayIcons() {
    for (auto& icon : impl_->icons) {
        g_object_unref(icon.indicator);  // leaves the bus
        discard_menu(icon.menu);
        g_remove(icon.picture.c_str());
    }
    if (!impl_->folder.empty()) g_rmdir(impl_->folder.c_str());
}

Result<void> TrayIcons::create(std::string_view id, const RgbaImage& image, const Menu& menu) {
    // Checked before any folder or file is made, so a duplicate id leaves nothing behind.
    if (impl_->find(id) != nullptr) return fail("a tray icon with id `" + std::string(id) + "` exists already");
    if (impl_->folder.empty()) {
        auto folder = make_private_folder();
        if (!folder) return fail(folder.error());
        impl_->folder = std::move(*folder);
    }
    const std::string name = "icon-" + std::to_string(++impl_->pictures) + ".png";
    gchar* built = g_build_filename(impl_->folder.c_str(), name.c_str(), nullptr);
    std::string picture = built;
    g_free(built);
    // A failed write may have left a partial file, which is removed here; the folder stays for
    // later icons.
    if (auto written = write_png(image, picture); !written) {
        g_remove(picture.c_str());
        return written;
    }

    Icon icon;
    icon.id = std::string(id);
    icon.picture = std::move(picture);
    // The picture's full path is given as the icon name, and the indicator is made active at once.
    icon.indicator =
        app_indicator_new(icon.id.c_str(), icon.picture.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_status(icon.indicator, APP_INDICATOR_STATUS_ACTIVE);
    icon.menu = impl_->build_menu(menu);
    app_indicator_set_menu(icon.indicator, GTK_MENU(icon.menu));
    impl_->icons.push_back(std::move(icon));
    return {};
}

bool TrayIcons::has(std::string_view id) const { return impl_->find(id) != nullptr; }

// Only the menu changes; the indicator and its picture stay as create made them.
Result<void> TrayIcons::set_menu(std::string_view id, const Menu& menu) {
    Icon* icon = impl_->find(id);
    if (icon == nullptr) return fail("no tray icon with id `" + std::string(id) + "`");
    GtkWidget* replaced = icon->menu;
    icon->menu = impl_->build_menu(menu);
    app_indicator_set_menu(icon->indicator, GTK_MENU(icon->menu));
    // Not at once: this may run inside a click on an item of the old menu.
    g_idle_add(&discard_menu_when_idle, replaced);
    return {};
}

}  // namespace quorvane
