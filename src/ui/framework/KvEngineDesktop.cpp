/*
 * Binds the platform-neutral engine to Qt widgets. TKvMenuChoices maps the engine's choice-menu
 * calls onto the actions of a QMenu. AttachEngineDesktop fills the engine's callback slots with
 * the message box, browser opening, skin application and session-end handling. The menu is held
 * through a QPointer, so each call does nothing once the menu has been destroyed.
 */
#include "ui/framework/KvEngineDesktop.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

#include "ui/framework/DesktopFunctions.h"
#include "ui/framework/KvMessageDialog.h"
#include "ui/framework/KvSkinDesktop.h"
#include "ui/framework/KvWidgetPropAdapters.h"
#include "ui/framework/PageColorScheme.h"

TKvMenuChoices::TKvMenuChoices(QMenu* menu) : FMenu(menu) {}

int TKvMenuChoices::Count() const
{
    return FMenu ? static_cast<int>(FMenu->actions().size()) : 0;
}

QString TKvMenuChoices::Caption(int index) const
{
    return FMenu ? FMenu->actions().value(index)->text() : QString();
}

void TKvMenuChoices::Add(const QString& caption, bool checked, std::function<void()> onClick)
{
    if (!FMenu)
        return;
    QAction* action = FMenu->addAction(caption);
    action->setCheckable(true);
    action->setChecked(checked);
    // The action is the connection's context, so the handler is dropped together with the action;
    // the callback is moved into the lambda once rather than copied per click.
    QObject::connect(action, &QAction::triggered, action, [onClick = std::move(onClick)] { onClick(); });
}

void TKvMenuChoices::SetChecked(int index, bool checked)
{
    // An index at or past the end of the action list is ignored.
    if (FMenu && index < FMenu->actions().size())
        FMenu->actions()[index]->setChecked(checked);
}

void TKvMenuChoices::SetVisible(bool visible)
{
    if (FMenu)
        FMenu->menuAction()->setVisible(visible);
}

void AttachEngineDesktop(TKvEngine& engine, QWidget* window)
{
    RegisterWidgetPropAdapters();
    // Through the QPointer the message and browser callbacks get a null parent once the window has
    // been destroyed, instead of a dangling one.
    QPointer<QWidget> owner(window);
    engine.MessageDialog = [owner](const TKvMessageRequest& request) { return ShowKvMessageDialog(owner, request); };
    engine.OnOpenURL = [owner](const QString& url) { return OpenURLInBrowser(owner, url); };
    engine.OnApplySkin = ApplySkinFile;
    // The pages take the skin's colour set (or the desktop's, for "Default").
    engine.OnSkinChanged = [&engine] { TPageColorScheme::Application().SetSkin(engine.Skin()); };
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::commitDataRequest, &engine, [&engine] { engine.QueryEndSession(); });
}
