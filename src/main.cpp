/*
 * Creates the form before running the application, and hands an exception from either to the
 * application's handler.
 */
#include "Unit1.h"
#include "Application.h"
#include "StartSteps.h"

int main()
{
    StartStep("main");
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        StartStep("window built");
        Application->Run();
    } catch (...) {
        Application->HandleException();
    }
    return 0;
}
