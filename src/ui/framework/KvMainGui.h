#pragma once

#include <functional>

class QWidget;

// What the program gives the run routine for its window.
struct TKvGuiStart
{
    // Creates the main form (owned by the run routine from then on).
    std::function<QWidget*()> CreateMainForm;
    // Refuses the start when it answers false.
    std::function<bool()> StartupPredicate;
};

// The program's entry: RunApplication with a QApplication, the Control+Shift debug chord,
// the splash, the main form and the message loop. Returns the exit code.
int RunGuiApplication(int& argc, char** argv, const TKvGuiStart& start);
