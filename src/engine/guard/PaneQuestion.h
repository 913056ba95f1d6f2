#pragma once

#include <gtk/gtk.h>

// A question the pane asks the user in a window of the program's own, tied to
// the program's window, which no page can draw or cover: one at a time, held
// while it is open, and closed with the pane. Part of the engine module.
class PaneQuestion {
public:
    PaneQuestion() = default;
    ~PaneQuestion()
    {
        if (asking_)
            gtk_widget_destroy(asking_);
    }
    PaneQuestion(const PaneQuestion&) = delete;
    PaneQuestion& operator=(const PaneQuestion&) = delete;

    // The question's window, while it is open; else null.
    GtkWindow* Asking() const { return asking_ ? GTK_WINDOW(asking_) : nullptr; }

    // Holds `asking` until it is closed, or `pane` goes.
    void Hold(GtkWidget* asking, GtkWidget* pane)
    {
        asking_ = asking;
        g_signal_connect(asking, "destroy", G_CALLBACK(OnDestroyed), this);
        g_signal_connect_object(pane, "destroy", G_CALLBACK(gtk_widget_destroy), asking, G_CONNECT_SWAPPED);
    }

private:
    static void OnDestroyed(GtkWidget*, PaneQuestion* question) { question->asking_ = nullptr; }

    GtkWidget* asking_ = nullptr;
};
