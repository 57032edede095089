/*
 * Ties a framework dialog to the application engine. AttachToDialog sets the window flags, adds a
 * language client and this helper, and applies the engine's language store at once.
 * ApplyFormProperties centres the dialog using its current size, so it belongs after the dialog's
 * final resize.
 */
#include "ui/framework/KvForm.h"

#include <QApplication>
#include <QWidget>

#include "framework/KvEngine.h"
#include "framework/KvMultiLang.h"

TKvForm::TKvForm(QWidget* form) : QObject(form), FForm(form)
{
    setObjectName(QStringLiteral("clfrm1"));
}

TKvForm* TKvForm::AttachToDialog(QWidget* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    new TKvMultiLang(dialog);
    auto* form = new TKvForm(dialog);
    form->ApplyLanguageData();
    return form;
}

void TKvForm::ApplyLanguageData()
{
    TKvEngine* engine = TKvEngine::AppEngine();
    // Without an engine or a loaded language store the dialog keeps its designed texts.
    if (!engine || !engine->LanguageData())
        return;
    engine->AssignLanguageClients(FForm);
    // Only direct children are told, so language clients placed on nested widgets are not notified
    // here.
    for (TKvMultiLang* client : FForm->findChildren<TKvMultiLang*>(QString(), Qt::FindDirectChildrenOnly))
        client->Loaded();
}

void TKvForm::ApplyFormProperties()
{
    // Centred over the main window (the dialog's parent, else the first top-level window).
    QWidget* main = FForm->parentWidget() ? FForm->parentWidget()->window() : nullptr;
    if (!main)
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != FForm && window->isVisible()) {
                main = window;
                break;
            }
    if (!main)
        return;
    const QRect area = main->frameGeometry();
    // Example: a main frame of 800×600 at (100,100) has its centre at (499,399); a 373×325 dialog
    // is then moved to (313,237).
    FForm->move(area.center() - QPoint(FForm->width() / 2, FForm->height() / 2));
}
