#include <QApplication>

#include "TestMainCommon.h"
#include "ui/search/XmdScheme.h"

// The GUI test main of the widget layer: the page-link scheme is registered before the
// application object, as the program's main() does.
int main(int argc, char** argv)
{
    PrepareTestProcess(argc, argv);
    RegisterXmdScheme();
    QApplication app(argc, argv);
    return RunTestsInEventLoop(app);
}
