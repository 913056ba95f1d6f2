/*
 * Runs the application around one form, returning 0 even after a handled exception.
 */
#include "Unit1.h"
#include "Application.h"

int main()
{
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (...) {
        Application->HandleException();
    }
    return 0;
}
