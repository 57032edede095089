#include <QApplication>

#include "TestMainCommon.h"
#include "ui/player/PlayerScheme.h"
#include "ui/search/XmdScheme.h"

// The GUI test main of the widget layer: the private schemes are registered before the
// application object, as the program's main() does.
int main(int argc, char** argv)
{
    PrepareTestProcess(argc, argv);
    RegisterXmdScheme();
    RegisterPlayerScheme();
    QApplication app(argc, argv);
    return RunTestsInEventLoop(app);
}
