/*
 * Starts the GUI application with a factory that builds the main form.
 */
#include "ui/main/uMain.h"
#include "ui/framework/KvMainGui.h"

int main(int argc, char** argv)
{
    TKvGuiStart start;
    start.CreateMainForm = [] { return new TfrmMain; };
    return RunGuiApplication(argc, argv, start);
}
