#pragma once
// A container that asks for one fixed size whatever its child would like.
// A web view asks for the height of its page's content, and GTK sizes a
// window that may not be resized to what its child asks: the setup page
// alone made a 420 x 480 window 675 high.
#include <gtk/gtk.h>

namespace quorvane {

// Minimum and natural size are `width` x `height`; the child gets the whole allocation.
GtkWidget* fixed_size_bin_new(int width, int height);

}  // namespace quorvane
