#include "ErrorBox.h"

#include <gtk/gtk.h>

void ShowErrorBox(const std::string& message)
{
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                            WithFullStop(message).c_str());
    gtk_window_set_title(GTK_WINDOW(box), g_get_application_name());
    // GTK no longer draws an icon in message boxes by itself. The desktop's
    // error icon; themes that have only its symbolic form (Adwaita) give that.
    const char* const names[] = {"dialog-error", "dialog-error-symbolic"};
    g_autoptr(GIcon) icon = g_themed_icon_new_from_names(const_cast<char**>(names), 2);
    GtkWidget* image = gtk_image_new_from_gicon(icon, GTK_ICON_SIZE_DIALOG);
    gtk_widget_show(image);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(box), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_set(box, "message-type", GTK_MESSAGE_ERROR, nullptr);  // which setting an image turns to "other"
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

std::string WithFullStop(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}
