#include <QGuiApplication>

#include "ui/framework/KvMainGui.h"
#include "ui/main/uMain.h"
#include "ui/player/PlayerScheme.h"
#include "ui/search/XmdScheme.h"

#if defined(__SANITIZE_ADDRESS__)
// Sanitized builds: the prebuilt browser engine frees some of its own objects with a sized
// delete of another type and keeps caches until exit; neither is this program's code.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:detect_leaks=0";
}
#endif

int main(int argc, char** argv)
{
    // Before the application object exists, as the browser engine requires.
    RegisterXmdScheme();
    RegisterPlayerScheme();
    // The desktop finds the window's menu entry and icon by this name (the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral(VARNELO_APP_ID));
    TKvGuiStart start;
    start.CreateMainForm = [] { return new TfrmMain; };
    return RunGuiApplication(argc, argv, start);
}
