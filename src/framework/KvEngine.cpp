/*
 * The main form's central component: it keeps the settings layers, the current skin and language,
 * the window title, message boxes that remember their answer, links to the maker's pages, a
 * background download cache and the answers to a second copy of the program. The first engine
 * constructed registers itself as the application engine, hooks its two setting lists into the
 * settings store and takes over the instance server. Loaded applies the stored skin and language,
 * builds the choice menus and queues InitPost. InitPost fires the change callbacks that were held
 * back during Loaded, sets the title, may start the automatic update check and hands over a file
 * named on the command line. After that, the engine no longer counts as busy. Strings are looked
 * up in the "LibRes", "AppRes" and "SkinRes" sections of the language data.
 */
#include "framework/KvEngine.h"

#include <algorithm>
#include <stdexcept>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include "common/DebugLog.h"
#include "common/FileFunctions.h"
#include "common/PathFunctions.h"
#include "common/SystemFunctions.h"
#include "common/TextFunctions.h"
#include "common/UrlFunctions.h"
#include "framework/KvDesignTime.h"
#include "framework/KvEnglishPack.h"
#include "framework/KvInstanceChannel.h"
#include "framework/KvMain.h"
#include "framework/KvMultiLang.h"
#include "framework/KvPlatformInfo.h"
#include "framework/KvServerUrl.h"
#include "framework/KvSettings.h"
#include "framework/KvSkins.h"
#include "framework/KvUpdateReply.h"

namespace
{
const QString KTag = QStringLiteral("KvEngine");
const QString KEnglish = QStringLiteral("English");
// The first engine constructed; it is cleared again only by that engine's destructor.
TKvEngine* GAppEngine = nullptr;

QString Setting(const QString& name)
{
    return SettingsStore().GetSettingString(name);
}

} // namespace

// FForm stays a plain QObject; ComputeTitle reaches the window only through its "windowTitle"
// property.
TKvEngine::TKvEngine(QObject* hostForm) : QObject(hostForm), FForm(hostForm)
{
    // The check comes before any registration, so a rejected engine leaves GAppEngine and the
    // settings store untouched.
    if (!hostForm || !hostForm->isWidgetType())
        throw std::invalid_argument("TKvEngine must be owned by a form");
    // The default list is the weakest settings layer, so these values apply only when no other
    // layer names the folder.
    FSettingDefault.Add(QStringLiteral("Path.Skins=skins"));
    FSettingDefault.Add(QStringLiteral("Path.Languages=lang"));
    // The first argument is the program itself; SetCommandLine can replace the whole list later.
    FArguments = QCoreApplication::arguments().mid(1);
    // A second engine built while the first still lives neither becomes AppEngine nor answers the
    // instance server.
    if (!GAppEngine) {
        GAppEngine = this;
        SettingsStore().SetEngineLayers(&FSettingOverwrite, &FSettingDefault);
        // From now on the engine answers a second copy of the program.
        ConnectInstanceServer(AppInstanceServer());
    }
    FDebug = DebugMode();
}

TKvEngine::~TKvEngine()
{
    // Only the registered engine unhooks the layers; otherwise the store would keep pointers to
    // lists that are being destroyed.
    if (GAppEngine == this) {
        GAppEngine = nullptr;
        SettingsStore().SetEngineLayers(nullptr, nullptr);
    }
    if (FInstanceServer) {
        // A second copy asking from now on finds a copy that is going away.
        FInstanceServer->Handlers.OnIfBusy = [] { return 1; };
        // Without these two handlers, the server neither raises a window nor delivers a
        // handed-over file to an engine on its way out.
        FInstanceServer->Handlers.OnBringtoFront = nullptr;
        FInstanceServer->Handlers.OnCmdParam = nullptr;
    }
}

TKvEngine* TKvEngine::AppEngine()
{
    return GAppEngine;
}

QString AppString(const QString& name)
{
    return GAppEngine ? GAppEngine->GetAppString(name) : QString();
}

void TKvEngine::SetLanguageMenuItem(std::unique_ptr<IKvChoiceMenu> menu)
{
    FLanguageMenuItem = std::move(menu);
}

void TKvEngine::SetTitleIncludeVer(bool value)
{
    FTitleIncludeVer = value;
    ComputeTitle();
}

// The language data's application name wins when it is not empty; otherwise the "App.Name" setting
// is used.
QString TKvEngine::AppName()
{
    if (FLanguageData) {
        FLanguageData->RefreshAppName();
        if (!FLanguageData->AppName().isEmpty())
            return FLanguageData->AppName();
    }
    return Setting(QStringLiteral("App.Name"));
}

// True for 300000 ms (five minutes) after QueryEndSession started the timer; after that it is
// false again.
bool TKvEngine::SessionEnding() const
{
    // No query yet means no session end, however young the machine's uptime is.
    return FQueryEndSessionTime.isValid() && FQueryEndSessionTime.elapsed() < 300000;
}

// ---------------------------------------------------------------- life cycle

void TKvEngine::Loaded()
{
    if (KvDesignTime())
        return;
    // While FInLoaded is set, SetSkin and SetLanguage hold back their change callbacks. TReset
    // clears the flag on every exit, including an exception.
    FInLoaded = true;
    struct TReset
    {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FInLoaded};
    SkinStartup();
    const QString language = Setting(QStringLiteral("Language"));
    SetLanguage(language.isEmpty() ? KEnglish : language);
    // The menu is built after the language has been applied, so the current entry starts checked.
    BuildChoiceMenu(FLanguageMenuItem.get(), LanguageList(), FLanguage,
                    [this](const QString& name) { SetLanguage(name); });
    // Queued, so InitPost runs from the event loop after Loaded has returned.
    QMetaObject::invokeMethod(this, &TKvEngine::InitPost, Qt::QueuedConnection);
}

// One checkable entry per choice (built once); a single choice hides the menu.
void TKvEngine::BuildChoiceMenu(IKvChoiceMenu* menu, const QStringList& list, const QString& current,
                                const std::function<void(const QString& name)>& choose)
{
    // A menu that already has entries counts as built, so a list that changes later does not reach
    // it.
    if (!menu || menu->Count() > 0)
        return;
    // For example, when only English is available, the menu is hidden instead of offering a single
    // entry.
    if (list.size() <= 1) {
        menu->SetVisible(false);
        return;
    }
    for (const QString& name : list)
        menu->Add(name, name.compare(current, Qt::CaseInsensitive) == 0, [choose, name] { choose(name); });
}

// ---------------------------------------------------------------- skins

QString TKvEngine::SkinFolder() const
{
    return CombinePath(GetAppPath(), IncludeBackslash(Setting(QStringLiteral("Path.Skins"))));
}

QStringList TKvEngine::SkinList()
{
    // The folder is scanned only until it yields a non-empty list; after that the cached list is
    // returned.
    if (FSkinList.isEmpty())
        FSkinList = SkinListIn(SkinFolder());
    return FSkinList;
}

void TKvEngine::SetSkinMenuItem(std::unique_ptr<IKvChoiceMenu> menu)
{
    FSkinMenuItem = std::move(menu);
}

void TKvEngine::SkinStartup()
{
    // An empty "Skin" setting becomes "Default" inside SetSkin.
    SetSkin(Setting(QStringLiteral("Skin")));
    BuildChoiceMenu(FSkinMenuItem.get(), SkinList(), FSkin, [this](const QString& name) { SetSkin(name); });
}

void TKvEngine::SetSkin(const QString& name)
{
    // FindSkinFile gives the listed name, the file and the frame flag. When that name is already
    // current, nothing is applied and the setting is not rewritten.
    TSkinFileChoice choice = FindSkinFile(SkinFolder(), SkinList(), name.isEmpty() ? QStringLiteral("Default") : name);
    if (choice.Name == FSkin)
        return;
    QString error;
    // Without OnApplySkin, the choice is accepted and stored without being applied.
    if (OnApplySkin && !OnApplySkin(choice.File, choice.DressFrames, &error)) {
        // A damaged file must not fail this start, nor every later one.
        DebugLog::LogTag(KTag, QStringLiteral("Skin \"%1\" not loaded: %2").arg(choice.Name, error));
        // The fallback has no file, so OnApplySkin restores the platform's own look; this is
        // skipped when "Default" is already in use.
        choice = TSkinFileChoice{QStringLiteral("Default"), QString(), false};
        if (choice.Name != FSkin)
            OnApplySkin(QString(), false, nullptr);
    }
    // The fallback name is stored too, so the next start reads "Default" instead of the damaged
    // skin.
    FSkin = choice.Name;
    SettingsStore().SetSettingstring(QStringLiteral("Skin"), FSkin);
    if (FSkinMenuItem)
        for (int i = 0; i < FSkinMenuItem->Count(); ++i)
            FSkinMenuItem->SetChecked(i, FSkinMenuItem->Caption(i).compare(FSkin, Qt::CaseInsensitive) == 0);
    if (!FInLoaded && OnSkinChanged)
        OnSkinChanged();
}

void TKvEngine::InitPost()
{
    // FInInited starts true and is cleared only at the end of this method, so a second call does
    // nothing.
    if (!FInInited)
        return;
    // Both callbacks fire once here, covering whatever Loaded changed while they were held back.
    if (OnLanguageChanged)
        OnLanguageChanged();
    if (OnSkinChanged)
        OnSkinChanged();
    ComputeTitle();
    if (SettingsStore().GetSettingBool(QStringLiteral("Update.BeginAuto")))
        AppUpdateAuto();
    // Only the first argument is considered, and only when IsHandOverArgument accepts it.
    if (!FArguments.isEmpty() && IsHandOverArgument(FArguments.first()))
        HandOver(FArguments.first());
    // Cleared last, so AnswerIfBusy reports busy to a second copy until all of the start-up work
    // is done.
    FInInited = false;
}

void TKvEngine::ComputeTitle()
{
    if (KvDesignTime())
        return;
    QString title = AppName();
    // The title is the application name, two spaces and the "App.Ver" setting.
    if (FTitleIncludeVer)
        title += QStringLiteral("  ") + Setting(QStringLiteral("App.Ver"));
    // AppTitle holds the text even when "App.NoAutoTitle" keeps it off the window, and
    // OnTitleChange then does not fire.
    FAppTitle = title;
    if (SettingsStore().GetSettingBool(QStringLiteral("App.NoAutoTitle")))
        return;
    // On this desktop the window's title is what the task bar shows.
    FForm->setProperty("windowTitle", title);
    if (OnTitleChange)
        OnTitleChange();
}

// ---------------------------------------------------------------- languages

void TKvEngine::SetLanguage(const QString& name)
{
    // Without language data nothing changes, and FLanguage stays empty.
    if (!FLanguageData)
        return;
    const QString wanted = name.isEmpty() ? QStringLiteral("Default") : name;
    if (wanted == FLanguage)
        return;
    // The file is "<name>.lan" in the languages folder under the program's path; an empty name
    // looks for "Default.lan".
    const QString file = CombinePath(GetAppPath(), IncludeBackslash(Setting(QStringLiteral("Path.Languages")))) +
                         wanted + QStringLiteral(".lan");
    bool loaded = false;
    // A missing file is not logged; it simply leads to the English fallback below.
    if (QFileInfo(file).isFile()) {
        loaded = FLanguageData->LoadCurrentFromFile(file);
        if (!loaded)
            DebugLog::LogTag(KTag, QStringLiteral("Language file cannot be read: ") + file);
    }
    if (loaded) {
        FLanguage = wanted;
    } else {
        // The current texts are cleared only when an earlier call set a language.
        if (!FLanguage.isEmpty())
            FLanguageData->ClearCurrentAll();
        FLanguage = KEnglish;
    }
    // The fallback is stored as well, so a language whose file failed is not tried again at the
    // next start.
    SettingsStore().SetSettingstring(QStringLiteral("Language"), FLanguage);
    if (FLanguageMenuItem)
        for (int i = 0; i < FLanguageMenuItem->Count(); ++i)
            FLanguageMenuItem->SetChecked(i,
                                          FLanguageMenuItem->Caption(i).compare(FLanguage, Qt::CaseInsensitive) == 0);
    if (!FInLoaded && OnLanguageChanged)
        OnLanguageChanged();
    // The title is recomputed because AppName may come from the newly loaded language data.
    ComputeTitle();
}

QStringList TKvEngine::LanguageList()
{
    if (!FLanguageList.isEmpty())
        return FLanguageList;
    const QString folder = CombinePath(GetAppPath(), IncludeBackslash(Setting(QStringLiteral("Path.Languages"))));
    QStringList files;
    ListFiles(folder + QStringLiteral("*.lan"), files, false);
    QStringList names;
    for (const QString& file : files) {
        const QString title = ExtractFileTitle(file);
        // A file named English in any letter case is dropped here and English is put first. For
        // example, German.lan, english.lan and Czech.lan give English, Czech, German.
        if (title.compare(KEnglish, Qt::CaseInsensitive) != 0)
            names.append(title);
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    FLanguageList = QStringList{KEnglish} + names;
    return FLanguageList;
}

void TKvEngine::AssignLanguageClients(QObject* form)
{
    if (!form || !FLanguageData)
        return;
    // Only direct children are linked; a client that already has language data keeps it.
    for (TKvMultiLang* client : form->findChildren<TKvMultiLang*>(QString(), Qt::FindDirectChildrenOnly))
        if (!client->LanguageData())
            client->SetLanguageData(FLanguageData);
}

QString TKvEngine::LanguageTranslator()
{
    return FLanguageData ? FLanguageData->CurrentLanguageTranslator() : QString();
}

// ---------------------------------------------------------------- strings

QString TKvEngine::GetLibString(const QString& strName)
{
    QString value;
    if (FLanguageData && FLanguageData->GetProp(QStringLiteral("LibRes"), QString(), strName, value))
        return value;
    return QString();
}

QString TKvEngine::GetAppString(const QString& strName)
{
    QString value;
    if (FLanguageData && FLanguageData->GetProp(QStringLiteral("AppRes"), QString(), strName, value))
        return value;
    return QString();
}

QString TKvEngine::GetLibStringEx(const QString& strName, const QStringList& args)
{
    return FormatPlaceholders(GetLibString(strName), args);
}

QString TKvEngine::GetAppStringEx(const QString& strName, const QStringList& args)
{
    return FormatPlaceholders(GetAppString(strName), args);
}

QString TKvEngine::SkinString(const QString& name)
{
    QString value;
    if (FLanguageData && FLanguageData->GetProp(QStringLiteral("SkinRes"), QString(), name, value))
        return value;
    // The built-in English pack is parsed once per process and answers every name the current
    // language data lacks in "SkinRes".
    static TKvMultiLangLan english = [] {
        TKvMultiLangLan pack;
        pack.LoadFromBytes(BuiltInEnglishPack());
        return pack;
    }();
    english.GetProp(QStringLiteral("SkinRes"), QString(), name, value);
    return value;
}

// ---------------------------------------------------------------- message boxes

int TKvEngine::ShowMessageEx(const QString& strName, const QStringList& args, int iNumber, EKvMsgDlgType dlgType,
                             TKvMsgButtons buttons, int defaultResult, bool bLib)
{
    QString text = bLib ? GetLibString(strName) : GetAppString(strName);
    if (text.isEmpty())
        text = (bLib ? QStringLiteral("[LibRes]") : QStringLiteral("[AppRes]")) + strName;
    text = FormatPlaceholders(text, args);

    TKvSettings& settings = SettingsStore();
    // A message the user silenced returns the caller's defaultResult when it is non-zero, else the
    // answer remembered with it; no dialog is shown.
    if (iNumber != 0 && !settings.GetMessageShowAgainFlag(iNumber))
        return defaultResult != 0 ? defaultResult : settings.GetMessageShowAgainResult(iNumber);

    // This is indexed by the numeric value of EKvMsgDlgType, so the order must match the enum's.
    static const char* const kindNames[] = {"MSG_CAP_WARNING", "MSG_CAP_ERROR", "MSG_CAP_INFORMATION",
                                            "MSG_CAP_CONFIRM"};
    TKvMessageRequest request;
    request.Text = text;
    request.Caption = AppName();
    request.Kind = dlgType;
    request.KindCaption = SkinString(QString::fromLatin1(kindNames[static_cast<int>(dlgType)]));
    request.Buttons = buttons;
    request.CaptionOK = SkinString(QStringLiteral("MSG_BTN_OK"));
    request.CaptionCancel = SkinString(QStringLiteral("MSG_BTN_CANCEL"));
    request.CaptionYes = SkinString(QStringLiteral("MSG_BTN_YES"));
    request.CaptionNo = SkinString(QStringLiteral("MSG_BTN_NO"));
    request.ShowCheckBox = iNumber != 0;
    request.CheckBoxCaption = SkinString(QStringLiteral("MSG_CAP_SHOWFLAG"));

    if (!MessageDialog) {
        // Nobody can answer: take the cautious button and remember nothing.
        DebugLog::LogTag(KTag, QStringLiteral("Message without a dialog: ") + text);
        // Cancel is preferred over No, and No over OK; for example, Yes plus No gives KMrNo.
        return (buttons & KMbCancel) ? KMrCancel : (buttons & KMbNo) ? KMrNo : KMrOK;
    }
    const TKvMessageAnswer answer = MessageDialog(request);
    // The answer is remembered only for a numbered message whose box was ticked; it becomes the
    // result of later silenced calls.
    if (iNumber != 0 && answer.Checked) {
        settings.SetMessageShowAgainFlag(iNumber, false);
        settings.SetMessageShowAgainResult(iNumber, answer.Result);
    }
    return answer.Result;
}

int TKvEngine::ShowMessage(const TKvMessage& message, const QStringList& args)
{
    return ShowMessageEx(QString::fromLatin1(message.Key), args, message.Number, message.Kind, message.Buttons,
                         message.DefaultResult, false);
}

void TKvEngine::ShowErrorMessage(const QString& strError, const QString& strErrorParam, bool bLib)
{
    // Number 0, so error messages always show and are never remembered.
    ShowMessageEx(strError, {strErrorParam}, 0, EKvMsgDlgType::Error, KMbOK, 0, bLib);
}

// ---------------------------------------------------------------- pages

QString TKvEngine::GetURL(const QString& strPage, bool bAddParams)
{
    return MakerPageURL(strPage, bAddParams);
}

QString TKvEngine::GetURLParam()
{
    return InstallationQuery();
}

void TKvEngine::ShowPage(const QString& strPage)
{
    ShowPageByURL(GetURL(strPage, true));
}

void TKvEngine::ShowPageByURL(const QString& strURL)
{
    if (strURL.isEmpty())
        return;
    // The failure is logged both when no launcher is set and when the launcher refuses the
    // address.
    if (!OnOpenURL || !OnOpenURL(strURL))
        DebugLog::LogTag(KTag, QStringLiteral("Page not opened: ") + strURL);
}

bool TKvEngine::WebBeforeNavigate2(const QString& url)
{
    // Any other scheme returns false and the browser goes on navigating.
    if (!StartsWithText(url, QStringLiteral("tafo:")))
        return false;
    TNameValueList params;
    try {
        ParseURLParams(url, params, true);
    } catch (const EConvertError& e) {
        DebugLog::LogTag(KTag, QStringLiteral("Bad link ") + url + QStringLiteral(": ") + e.Message());
        // A malformed link is still cancelled, so the browser never tries to open it.
        return true;
    }
    // A link without PAGE is cancelled and opens nothing.
    const QString page = params.Values(QStringLiteral("PAGE"));
    if (!page.isEmpty())
        ShowPage(page);
    return true;
}

// ---------------------------------------------------------------- background cache

void TKvEngine::DownloadtoCache(const QString& strURL, const QString& strCacheFile, TOnDoneFileEvent onDone)
{
    // The list never shrinks, so an address that was cancelled or failed is not fetched again in
    // this run.
    for (const QString& known : std::as_const(FDownloadCacheList))
        if (known.compare(strURL, Qt::CaseInsensitive) == 0)
            return;
    auto downloader = std::make_unique<TSingleDownloader>();
    // The reference is taken before the move; the object itself does not move, and its index
    // matches the address's index in FDownloadCacheList.
    TSingleDownloader& d = *downloader;
    FDownloaderList.push_back(std::move(downloader));
    FDownloadCacheList.append(strURL);
    QDir().mkpath(QFileInfo(strCacheFile).absolutePath());
    d.URL = strURL;
    d.FileName = strCacheFile;
    d.OnDoneFile = std::move(onDone);
    // The fetch starts only after every field is set.
    d.GetFile();
}

void TKvEngine::DownloadtoCacheCancel(const QString& strURL)
{
    // Relies on both lists sharing indices. Only the callback is dropped; the downloader stays in
    // the list and is not stopped here.
    for (qsizetype i = 0; i < FDownloadCacheList.size(); ++i)
        if (FDownloadCacheList[i].compare(strURL, Qt::CaseInsensitive) == 0)
            FDownloaderList[static_cast<size_t>(i)]->OnDoneFile = nullptr;
}

// ---------------------------------------------------------------- second copies

void TKvEngine::ConnectInstanceServer(TKvInstanceServer* server)
{
    FInstanceServer = server;
    if (!server)
        return;
    // If the engine is deleted first, the handlers answer 0, busy or nothing at all.
    QPointer<TKvEngine> self(this);
    TKvInstanceHandlers& h = server->Handlers;
    h.OnGetAppID = [self] { return self ? self->AnswerGetAppID() : 0; };
    h.OnCloseApp = [self] {
        if (self)
            self->AnswerCloseApp();
    };
    h.OnIfBusy = [self] { return self ? self->AnswerIfBusy() : 1; };
    h.OnBringtoFront = [self] { return self ? self->AnswerBringtoFront() : 0; };
    h.OnCmdParam = [self](const QString& fileName) {
        if (self)
            self->HandOver(fileName);
    };
}

int TKvEngine::AnswerGetAppID()
{
    return SettingsStore().GetSettingInteger(QStringLiteral("App.ID"));
}

void TKvEngine::AnswerCloseApp()
{
    // Ends the loop without asking the windows: a main window that hides to the tray on
    // close would refuse QCoreApplication::quit.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

int TKvEngine::AnswerBringtoFront()
{
    // Returns 1 only when a restore callback exists and reports success.
    return OnRestoreFromTray && OnRestoreFromTray() ? 1 : 0;
}

void TKvEngine::HandOver(const QString& fileName)
{
    // There is a single slot: two hand-overs before the loop runs both deliver the later name.
    FParamFile = fileName;
    QMetaObject::invokeMethod(this, &TKvEngine::CmdParam, Qt::QueuedConnection);
}

void TKvEngine::CmdParam()
{
    DebugLog::LogTag(KTag, QStringLiteral("CmdParam: ") + FParamFile);
    if (OnCmdFile)
        OnCmdFile(FParamFile);
}

void TKvEngine::AppUpdateAuto()
{
    // At most one automatic check every "Update.Days" whole days.
    TKvSettings& settings = SettingsStore();
    // Compares the current UTC time with the stored "Update.LastDate" and the "Update.Days"
    // interval.
    if (!IsUpdateCheckDue(QDateTime::currentDateTimeUtc(), settings.GetSettingString(QStringLiteral("Update.LastDate")),
                          settings.GetSettingInteger(QStringLiteral("Update.Days"))))
        return;
    if (OnAppUpdateAuto)
        OnAppUpdateAuto();
}

bool TKvEngine::AppWaitFirstUpdate()
{
    // An "Update.Times" above zero means the update server has replied at least once.
    const auto answered = [] { return SettingsStore().GetSettingInteger(QStringLiteral("Update.Times")) > 0; };
    if (answered())
        return true;
    if (OnAppWaitFirstUpdate)
        OnAppWaitFirstUpdate();
    // Re-read after the callback, so the result is true only if that check recorded a reply.
    return answered();
}

void TKvEngine::AppUpdate()
{
    if (OnAppUpdate)
        OnAppUpdate();
}

void TKvEngine::AppAbout()
{
    if (OnAppAbout)
        OnAppAbout();
}
