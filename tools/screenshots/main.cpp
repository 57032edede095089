// varnelo-screenshots: the main window against the demo site in this process, shown on the
// current display and grabbed into PNG files: the hot-songs page, a result page and the
// categories, a failed search and one without results, a preview in the player strip, the
// download dialog over it (also with a part of the song), songs of the library history,
// every page of the options and the download list window (with a speed limit on its button);
// before them, the welcome page of a first start.
// scripts/screenshots runs it under Xvfb; the data folders are its own.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QWebEngineView>

#include "DemoSearch.h"
#include "DemoSite.h"
#include "app/TaskSession.h"
#include "app/uCommonFunc.h"
#include "app/uDownloadListModel.h"
#include "download/LibraryHistory.h"
#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "framework/KvTransferSettings.h"
#include "ui/download/uDownloadList.h"
#include "ui/download/uDownloadListForm.h"
#include "ui/download/uPrepareDownload.h"
#include "ui/framework/KvAboutForm.h"
#include "ui/framework/KvUpdateForm.h"
#include "ui/library/uLibraryHistory.h"
#include "ui/main/uMain.h"
#include "ui/options/uSettings.h"
#include "ui/player/PlayerScheme.h"
#include "ui/player/uPlayerFrame.h"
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
// The main window and the list window beside it, as the screen shows them.
bool GrabScreen(TfrmMain& window, const QString& folder, const QString& name)
{
    QRect area = window.frameGeometry();
    if (window.DownloadListForm()->isVisible())
        area = area.united(window.DownloadListForm()->frameGeometry());
    const QPixmap screen = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = QDir(folder).filePath(name);
    const bool ok = !screen.isNull() && screen.save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "cannot write", qPrintable(path));
    return ok;
}

// The value of a script in the page, once it has answered.
QVariant PageValue(QWebEngineView* view, const QString& script)
{
    QVariant value;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        value = v;
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return value;
}

// A mouse click in the middle of the page element the selector finds.
void ClickInPage(QWebEngineView* view, const QString& selector)
{
    const QVariantList at = PageValue(view, QStringLiteral("(function () { const r = document.querySelector('%1')"
                                                           ".getBoundingClientRect();"
                                                           " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                                .arg(selector))
                                .toList();
    if (at.size() != 2)
        return;
    QWidget* target = view->focusProxy();
    const QPointF point(at[0].toDouble(), at[1].toDouble());
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

// A first start, before any service information: the welcome page, then the same page
// after "Connect" to an address where nobody listens.
bool GrabFirstStart(const QString& folder)
{
    TfrmMain window;
    window.show();
    Settle(2500);
    bool ok = Grab(window, folder, QStringLiteral("welcome.png"));
    QWebEngineView* home = window.CenterView()->wbHome();
    PageValue(home, QStringLiteral("document.getElementById('address').value = 'http://127.0.0.1:1/update'"));
    ClickInPage(home, QStringLiteral("#connect-button"));
    Settle(2500);
    return Grab(window, folder, QStringLiteral("welcome-failed.png")) && ok;
}

// The update dialog with a newer version offered, and the About box.
bool GrabFrameworkForms(TfrmMain& window, const QString& folder)
{
    TfrmKvUpdateForm update(&window);
    update.ExecDialog = [](QDialog& dialog) {
        dialog.show();
        QElapsedTimer timer;
        timer.start();
        auto& form = static_cast<TfrmKvUpdateForm&>(dialog);
        while (form.Updating() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        Settle(500);
        return 0;
    };
    update.StartUpdate(true, true, true, false, false);
    bool ok = Grab(update, folder, QStringLiteral("update.png"));
    update.hide();
    TfrmKvAboutForm about(&window);
    about.show();
    Settle(500);
    ok = Grab(about, folder, QStringLiteral("about.png")) && ok;
    return ok;
}

// The option pages after the first: the file name template and the network (a manual proxy
// with its fields open, a speed limit).
bool GrabOptionPages(TfrmMain& window, const QString& folder)
{
    TKvSettings& settings = SettingsStore();
    settings.SetSettingstring(QStringLiteral("Settings.NameTemplate"), QStringLiteral("%album%/%track% %title%"));
    settings.SetSettingstring(QStringLiteral("Net.LimitRate"), QStringLiteral("512"));
    settings.SetSettingstring(QStringLiteral("Net.ProxyMode"), QStringLiteral("manual"));
    settings.SetSettingstring(QStringLiteral("Net.Proxy"), QStringLiteral("http://proxy.example.org:3128"));
    settings.SetSettingstring(QStringLiteral("Net.ProxyUser"), QStringLiteral("ann"));
    settings.SetSettingstring(QStringLiteral("Net.ProxyPassword"), QStringLiteral("secret"));
    bool ok = true;
    {
        TfrmSettings options(*window.Session(), &window, window.LanguageData());
        options.show();
        auto* pages = options.findChild<QTabWidget*>(QStringLiteral("pcSettings"));
        for (const auto& [page, name] : {std::pair{1, "options-file-names.png"}, std::pair{2, "options-network.png"}}) {
            pages->setCurrentIndex(page);
            Settle(500);
            ok = Grab(options, folder, QLatin1String(name)) && ok;
        }
    }
    for (const char* name :
         {"Settings.NameTemplate", "Net.LimitRate", "Net.ProxyMode", "Net.Proxy", "Net.ProxyUser", "Net.ProxyPassword"})
        settings.SetSettingstring(QLatin1String(name), QString());
    return ok;
}

// Tasks in each state the list shows, in the list window docked beside the main window; the
// screen is grabbed so both windows are in the picture. Two tasks are real: one downloads
// slowly from the demo site (speed and time left), one waits to try again after a 503. The
// others are held still (the limit keeps them from starting).
bool GrabDownloadList(TfrmMain& window, TDemoSite& site, const QString& folder)
{
    using ENote = EConversionState;
    TTaskSession& session = *window.Session();
    session.SetMaxTasks(0);
    const struct
    {
        const char* Title;
        int Length;
        EDownloadState State; // KNone: a real task
        ENote Note;
    } tasks[] = {
        {"Summer Rain", 225, KFinished, ENote::None},        {"Harbour Lights", 262, KFinished, ENote::Converting},
        {"Northern Road", 198, KNone, ENote::None},          {"Sky Lanterns", 214, KNone, ENote::None},
        {"Paper Moon", 245, KBeforeConnecting, ENote::None}, {"Quiet Garden", 301, KFailed, ENote::None},
        {"Glass River", 187, KFinished, ENote::Failed},      {"Evening Bells", 276, KReady, ENote::None},
    };
    const QString music = QDir::homePath() + QStringLiteral("/Music/");
    int id = 0;
    for (const auto& task : tasks) {
        TUrlInfo info;
        const bool real = task.State == KNone;
        info.Id = real ? site.Songs().at(static_cast<size_t>(id)).Id : QStringLiteral("shot%1").arg(id);
        ++id;
        info.Title = QString::fromLatin1(task.Title);
        info.Long = task.Length;
        info.SavePath = music + info.Title + QStringLiteral(".mp3");
        info.TempPath = GetDownloadTempDir(SettingsStore()) + info.Title + QStringLiteral(".mp3.mtd");
        session.AddSong((real ? site.BaseUrl() : QStringLiteral("http://127.0.0.1:1")) + QStringLiteral("/watch?v="),
                        info);
    }
    QList<TDownloadItem*> real;
    for (int i = 0; i < session.Count(); ++i) {
        TDownloadItem* item = session.Task(i);
        if (tasks[i].State == KNone) {
            real.append(item);
            continue;
        }
        item->RestoreState(tasks[i].State);
        item->Conversion = tasks[i].Note;
        item->ConversionError.Text = QStringLiteral("the input ends early");
    }
    // The second waits half a minute before its next try (the first held back meanwhile);
    // then the first downloads at about 50 KiB/s. The task connecting counts as the third.
    site.SetFault(QStringLiteral("/get_video"), {EDemoFault::Unavailable, 30});
    real[0]->RestoreState(KFinished);
    session.SetMaxTasks(2);
    Settle(1500);
    site.SetFault(QStringLiteral("/get_video"), {EDemoFault::Drip, 20});
    real[0]->RestoreState(KReady);
    session.SetMaxTasks(3);
    window.DownloadList()->RefreshList();
    window.DownloadList()->SelectRow(0);
    window.move(40, 60);
    // Wide enough for the waiting task's reason.
    window.DownloadListForm()->resize(720, window.frameGeometry().height());
    window.ShowDownloadList(true);
    // Until the speed has been measured and the status line has added it up.
    Settle(2500);
    const bool ok = GrabScreen(window, folder, QStringLiteral("download-list.png"));
    const bool grabbed = Grab(*window.DownloadListForm(), folder, QStringLiteral("download-list-window.png"));
    for (TDownloadItem* item : real)
        item->Abort();
    site.ClearFaults();
    window.ShowDownloadList(false);
    return ok && grabbed;
}
// Every other song of the demo catalogue in the library history (the last one's file deleted
// since): the result page with their marks, the download dialog of one of them and Tools >
// History at its narrowest. The history goes again afterwards, so the other pictures show no
// marks.
bool GrabLibrary(TfrmMain& window, TDemoSite& site, const QString& folder)
{
    const QString historyFile = LibraryHistoryFile(SettingsStore());
    const QString music = SettingsStore().UserDataPath() + QStringLiteral("Music/");
    QDir().mkpath(music);
    TLibraryHistory history(historyFile);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int songs = static_cast<int>(site.Songs().size());
    for (int i = 0; i < songs; i += 2) {
        const TDemoSong& song = site.Songs().at(static_cast<size_t>(i));
        const QString path = music + QString(song.Title).remove(u'/') + QStringLiteral(".mp3");
        if (i + 2 < songs) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
        }
        history.Add({song.Id, song.Title, song.Artist, path, now.addSecs(-3600 * (7 * i + 2)), 192});
    }
    window.CenterView()->StartSearch(QStringLiteral("love song"), 1);
    Settle(2500);
    bool ok = Grab(window, folder, QStringLiteral("library-results.png"));
    {
        const TDemoSong& song = site.Songs().at(0);
        TfrmPrepareDownload dialog(&window, window.LanguageData());
        TUrlInfo info;
        info.Id = song.Id;
        info.Title = song.Title;
        dialog.SetInfo(info);
        if (const std::optional<TLibraryEntry> entry = FindInLibrary(history.Load().Records, song.Id))
            dialog.SetLibraryEntry(*entry);
        dialog.show();
        Settle(1000);
        ok = Grab(dialog, folder, QStringLiteral("prepare-download-library.png")) && ok;
    }
    {
        TfrmLibraryHistory dialog(historyFile, &window, window.LanguageData());
        dialog.resize(500, 380);
        dialog.show();
        Settle(500);
        dialog.findChild<QTableView*>(QStringLiteral("tvHistory"))->selectRow(1);
        Settle(300);
        ok = Grab(dialog, folder, QStringLiteral("library-history.png")) && ok;
    }
    QFile::remove(historyFile);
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
    RegisterPlayerScheme();
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(folder);

    TDemoSite site;
    if (!site.Start()) {
        std::fprintf(stderr, "the demo site did not start\n");
        return 1;
    }
    bool ok = GrabFirstStart(folder);
    // The update server offers a newer version, so the update dialog has news to show.
    site.UpdateServer().SetLatestVersion(QStringLiteral("0.2.0.0"));
    SettingsStore().SetSettingstring(QStringLiteral("URL.Update"), site.BaseUrl() + QStringLiteral("/update"));
    SettingsStore().SetSettingstring(QStringLiteral("App.Copyright"),
                                     QStringLiteral("(c) 2026 The Varnelo developers"));
    const TNameValueList info = DemoServiceInfo(site.BaseUrl());
    for (const QString& line : info.Lines())
        SettingsStore().SetSettingstring(line.section(u'=', 0, 0), line.section(u'=', 1));

    {
        TfrmMain window;
        window.show();
        Settle(4000);
        ok = Grab(window, folder, QStringLiteral("main-hot-songs.png")) && ok;
        window.CenterView()->StartSearch(QStringLiteral("love song"), 1);
        Settle(3000);
        ok = Grab(window, folder, QStringLiteral("main-results.png")) && ok;
        // A preview of the first entry, playing in the strip under the results.
        window.PlayerFrame()->Play(0);
        Settle(2500);
        ok = Grab(window, folder, QStringLiteral("player.png")) && ok;
        window.PlayerFrame()->Stop();
        window.CenterView()->ShowCategory();
        Settle(3000);
        ok = Grab(window, folder, QStringLiteral("main-categories.png")) && ok;
        // A search while the site is down, then one whose page the patterns no longer read.
        site.SetFault(QStringLiteral("/results"), {EDemoFault::Unavailable, 0, 1});
        window.CenterView()->StartSearch(QStringLiteral("love song"), 1);
        Settle(2500);
        ok = Grab(window, folder, QStringLiteral("failure-page.png")) && ok;
        const QString entryPattern = SettingsStore().GetSettingString(QStringLiteral("Pattern.entry"));
        SettingsStore().SetSettingstring(QStringLiteral("Pattern.entry"),
                                         QStringLiteral("<li class=\"gone\">(.*)</li>"));
        window.CenterView()->StartSearch(QStringLiteral("love song"), 1);
        Settle(2500);
        ok = Grab(window, folder, QStringLiteral("no-match.png")) && ok;
        SettingsStore().SetSettingstring(QStringLiteral("Pattern.entry"), entryPattern);
        // The later pictures show the results again.
        window.CenterView()->StartSearch(QStringLiteral("love song"), 1);
        Settle(2500);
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
        ok = GrabLibrary(window, site, folder) && ok;
        {
            // Only a part of the song: its start and end typed in.
            SettingsStore().SetSettingBool(QStringLiteral("ShowMp3TagEdit"), false);
            TfrmPrepareDownload dialog(&window, window.LanguageData());
            TUrlInfo song;
            song.Title = QStringLiteral("Summer Rain");
            song.Long = 245;
            dialog.SetInfo(song);
            dialog.findChild<QLineEdit*>(QStringLiteral("edtStart"))->setText(QStringLiteral("0:30"));
            dialog.findChild<QLineEdit*>(QStringLiteral("edtEnd"))->setText(QStringLiteral("3:45"));
            dialog.show();
            Settle(1000);
            ok = Grab(dialog, folder, QStringLiteral("prepare-download-part.png")) && ok;
        }
        {
            TfrmSettings options(*window.Session(), &window, window.LanguageData());
            options.show();
            // With the update server's answer and the time of the contact.
            auto* checkNow = options.findChild<QPushButton*>(QStringLiteral("btnCheckNow"));
            checkNow->click();
            for (int i = 0; i < 100 && !checkNow->isEnabled(); ++i)
                Settle(100);
            Settle(500);
            ok = Grab(options, folder, QStringLiteral("options.png")) && ok;
        }
        ok = GrabOptionPages(window, folder) && ok;
        // The list window's button shows a speed limit (above what the slow download takes).
        SetLimitRateSetting(SettingsStore(), 512);
        window.DownloadListForm()->ShowSpeedLimit();
        ok = GrabDownloadList(window, site, folder) && ok;
        SetLimitRateSetting(SettingsStore(), 0);
        window.DownloadListForm()->ShowSpeedLimit();
        ok = GrabFrameworkForms(window, folder) && ok;
        // The main window with the results page and the list beside it, in each skin.
        window.CenterView()->StartSearch(QStringLiteral("love song"), 1);
        Settle(2500);
        for (const QString& skin : window.Engine()->SkinList()) {
            window.Engine()->SetSkin(skin);
            window.ShowDownloadList(true);
            Settle(1200);
            ok = GrabScreen(window, folder, QStringLiteral("skin-%1.png").arg(skin.toLower())) && ok;
        }
        // The result page and a preview in the player, dark under "Midnight" and light under
        // "Default" (which follows the desktop: light without a settings portal).
        window.ShowDownloadList(false);
        for (const QString& skin : {QStringLiteral("Midnight"), QStringLiteral("Default")}) {
            window.Engine()->SetSkin(skin);
            window.PlayerFrame()->Play(0);
            Settle(2500);
            ok = Grab(window, folder, QStringLiteral("pages-%1.png").arg(skin.toLower())) && ok;
            window.PlayerFrame()->Stop();
        }
        // The keyboard's focus, visible under the dark skin: a button of the options reached by Tab.
        {
            window.Engine()->SetSkin(QStringLiteral("Midnight"));
            TfrmSettings options(*window.Session(), &window, window.LanguageData());
            options.show();
            options.activateWindow();
            Settle(500);
            options.findChild<QPushButton*>(QStringLiteral("btnCheckNow"))->setFocus(Qt::TabFocusReason);
            Settle(300);
            ok = Grab(options, folder, QStringLiteral("focus-midnight.png")) && ok;
        }
        window.Engine()->SetSkin(QStringLiteral("Default"));
        // The main window in each language pack, on the categories page.
        window.ShowDownloadList(false);
        for (const QString& language : window.Engine()->LanguageList()) {
            window.Engine()->SetLanguage(language);
            window.CenterView()->ShowCategory();
            Settle(2500);
            const QString name = QString::fromLatin1(language.normalized(QString::NormalizationForm_KD).toLatin1())
                                     .remove(QRegularExpression(QStringLiteral("[^A-Za-z]")))
                                     .toLower();
            ok = GrabScreen(window, folder, QStringLiteral("language-%1.png").arg(name)) && ok;
        }
        window.Engine()->SetLanguage(QStringLiteral("English"));
    }
    ReleaseSettingsStore();
    site.Stop();
    return ok ? 0 : 1;
}
