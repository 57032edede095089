/*
 * Keeps one light or dark scheme, recomputed from the skin and the desktop's preference, and puts
 * it on every registered page as an injected script. The desktop's Changed signal and SetSkin both
 * lead to Update. Update touches the pages only when the result differs from the stored scheme.
 * Pages are held through QPointer, so deleted pages turn into nulls and are dropped from the list.
 */
#include "ui/framework/PageColorScheme.h"

#include <utility>

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "framework/KvEngine.h"
#include "ui/framework/DesktopColorScheme.h"

namespace
{
const QString KScriptName = QStringLiteral("varnelo-color-scheme");
}

TPageColorScheme::TPageColorScheme(TDesktopColorScheme* desktop, const QString& skin, QObject* parent)
    : QObject(parent), FDesktop(desktop), FSkin(skin)
{
    connect(FDesktop, &TDesktopColorScheme::Changed, this, &TPageColorScheme::Update);
    // The constructor reads the starting scheme itself, because Update would do nothing when its
    // result equals the default Light.
    FScheme = PageColorSchemeFor(FSkin, FDesktop->PrefersDark());
}

TPageColorScheme& TPageColorScheme::Application()
{
    // A QPointer goes null once the object is destroyed, so the next call after that builds a new
    // pair.
    static QPointer<TPageColorScheme> scheme;
    if (!scheme) {
        auto* desktop = new TDesktopColorScheme(QDBusConnection::sessionBus(), QCoreApplication::instance());
        const TKvEngine* engine = TKvEngine::AppEngine();
        // The scheme's parent is the desktop object, so both are destroyed together with the
        // application.
        scheme = new TPageColorScheme(desktop, engine ? engine->Skin() : QString(), desktop);
    }
    return *scheme;
}

void TPageColorScheme::AddPage(QWebEnginePage* page)
{
    FPages.removeAll(nullptr);
    FPages.append(page);
    PutOn(page, false);
}

void TPageColorScheme::SetSkin(const QString& skin)
{
    FSkin = skin;
    Update();
}

void TPageColorScheme::Update()
{
    const EPageColorScheme scheme = PageColorSchemeFor(FSkin, FDesktop->PrefersDark());
    if (scheme == FScheme)
        return;
    FScheme = scheme;
    FPages.removeAll(nullptr);
    for (QWebEnginePage* page : std::as_const(FPages))
        PutOn(page, true);
}

void TPageColorScheme::PutOn(QWebEnginePage* page, bool loaded) const
{
    // The pages' own scripts do not see this world; the class on the root is shared.
    QWebEngineScriptCollection& scripts = page->scripts();
    // The old script of this name is removed first, so a page re-registered or updated carries
    // exactly one.
    for (const QWebEngineScript& old : scripts.find(KScriptName))
        scripts.remove(old);
    QWebEngineScript script;
    script.setName(KScriptName);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(PageColorSchemeStartScript(FScheme));
    scripts.insert(script);
    // The inserted script only runs when the next document is created, so a page already showing
    // gets the script run at once.
    if (loaded)
        page->runJavaScript(PageColorSchemeScript(FScheme), QWebEngineScript::ApplicationWorld);
}
