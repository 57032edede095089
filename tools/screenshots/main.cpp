// varnelo-screenshots: the main window against the demo site in this process, shown on the
// current display and grabbed into PNG files: the hot-songs page, a result page and the
// categories, and the download dialog over it. scripts/screenshots runs it under Xvfb; the data folders are its own.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEngineView>

#include "DemoSearch.h"
#include "DemoSite.h"
#include "framework/KvSettings.h"
#include "ui/download/uPrepareDownload.h"
#include "ui/main/uMain.h"
#include "ui/search/XmdScheme.h"
#include "ui/search/uCenterView.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0:detect_leaks=0";
}
#endif

namespace
{
// Runs the event loop for a while, so pages finish loading and painting.
void Settle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool Grab(QWidget& window, const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const bool ok = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    for (const char* name : {"VARNELO_APPDATA_DIR", "VARNELO_COMMON_APPDATA_DIR", "VARNELO_USER_REG_DIR",
                             "VARNELO_MACHINE_REG_DIR", "VARNELO_DESKTOP_DIR"})
        qputenv(name, (data.path() + u'/' + QLatin1String(name)).toLocal8Bit());
    RegisterXmdScheme();
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(folder);

    TDemoSite site;
    if (!site.Start()) {
        std::fprintf(stderr, "the demo site did not start\n");
        return 1;
    }
    const TNameValueList info = DemoServiceInfo(site.BaseUrl());
    for (const QString& line : info.Lines())
        SettingsStore().SetSettingstring(line.section(u'=', 0, 0), line.section(u'=', 1));

    bool ok = true;
    {
        TfrmMain window;
        window.show();
        Settle(4000);
        ok = Grab(window, folder, QStringLiteral("main-hot-songs.png")) && ok;
        window.CenterView()->StartSearch(QStringLiteral("love song"), 1);
        Settle(3000);
        ok = Grab(window, folder, QStringLiteral("main-results.png")) && ok;
        window.CenterView()->ShowCategory();
        Settle(3000);
        ok = Grab(window, folder, QStringLiteral("main-categories.png")) && ok;
        for (const bool tagEdit : {false, true}) {
            SettingsStore().SetSettingBool(QStringLiteral("ShowMp3TagEdit"), tagEdit);
            TfrmPrepareDownload dialog(&window, window.LanguageData());
            TUrlInfo song;
            song.Title = tagEdit ? QStringLiteral("Summer Rain (Live at the Harbour Hall, 2009)")
                                 : QStringLiteral("Summer Rain");
            dialog.SetInfo(song);
            dialog.show();
            Settle(1000);
            const QString name =
                tagEdit ? QStringLiteral("prepare-download.png") : QStringLiteral("prepare-download-short.png");
            ok = Grab(dialog, folder, name) && ok;
        }
    }
    ReleaseSettingsStore();
    site.Stop();
    return ok ? 0 : 1;
}
