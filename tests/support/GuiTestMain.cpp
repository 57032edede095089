/*
 * Runs the test program inside a QApplication event loop after process preparation.
 */
#include <QApplication>

#include "TestMainCommon.h"

int main(int argc, char** argv)
{
    PrepareTestProcess(argc, argv);
    QApplication app(argc, argv);
    return RunTestsInEventLoop(app);
}
