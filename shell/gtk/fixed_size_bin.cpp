/*
 * Defines a GObject subclass of GtkBin that reports one stored width and height as both its
 * minimum and natural size in every size request. fixed_size_bin_new creates the instance and then
 * fills the two fields, and class_init wires the five widget virtual functions to the helpers
 * here. The child's own request is never asked for. At allocation the child simply receives the
 * bin's whole rectangle.
 */
#include "fixed_size_bin.h"

namespace quorvane {
namespace {

struct FixedSizeBin {
    GtkBin parent_instance;
    // Set by fixed_size_bin_new after construction; until then the zeroed GObject instance reports
    // 0.
    int width;
    int height;
};

struct FixedSizeBinClass {
    GtkBinClass parent_class;
};

GType fixed_size_bin_get_type();
// Generates fixed_size_bin_get_type and the parent class pointer, and expects the class_init and
// init functions below.
G_DEFINE_TYPE(FixedSizeBin, fixed_size_bin, GTK_TYPE_BIN)

FixedSizeBin* as_bin(GtkWidget* widget) {
    return G_TYPE_CHECK_INSTANCE_CAST(widget, fixed_size_bin_get_type(), FixedSizeBin);
}

void preferred_width(GtkWidget* widget, gint* minimum, gint* natural) { *minimum = *natural = as_bin(widget)->width; }
void preferred_height(GtkWidget* widget, gint* minimum, gint* natural) {
    *minimum = *natural = as_bin(widget)->height;
}
// The given other dimension is ignored: for any height the width stays the stored width, and the
// same holds for height below.
void preferred_width_for_height(GtkWidget* widget, gint, gint* minimum, gint* natural) {
    preferred_width(widget, minimum, natural);
}
void preferred_height_for_width(GtkWidget* widget, gint, gint* minimum, gint* natural) {
    preferred_height(widget, minimum, natural);
}

void allocate(GtkWidget* widget, GtkAllocation* allocation) {
    // The bin has no window of its own, so the allocation it records is in the parent's
    // coordinates, and the child is given the same rectangle.
    gtk_widget_set_allocation(widget, allocation);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    // A hidden child gets no allocation.
    if (child && gtk_widget_get_visible(child)) gtk_widget_size_allocate(child, allocation);
}

void fixed_size_bin_class_init(FixedSizeBinClass* bin_class) {
    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(bin_class);
    widget_class->get_preferred_width = preferred_width;
    widget_class->get_preferred_height = preferred_height;
    widget_class->get_preferred_width_for_height = preferred_width_for_height;
    widget_class->get_preferred_height_for_width = preferred_height_for_width;
    widget_class->size_allocate = allocate;
}

// Without its own GdkWindow the bin draws nothing itself; the child draws into the parent's
// window.
void fixed_size_bin_init(FixedSizeBin* bin) { gtk_widget_set_has_window(GTK_WIDGET(bin), FALSE); }

}  // namespace

GtkWidget* fixed_size_bin_new(int width, int height) {
    auto* bin = static_cast<FixedSizeBin*>(g_object_new(fixed_size_bin_get_type(), nullptr));
    bin->width = width;
    bin->height = height;
    return GTK_WIDGET(bin);
}

}  // namespace quorvane
