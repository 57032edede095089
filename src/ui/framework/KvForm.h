#pragma once

#include <QObject>

// Placed on a framework dialog, it connects the dialog to the application engine once the
// dialog is built: its language clients get the engine's language store, and it is centred
// over the main window. The skin needs nothing per dialog here: it styles the whole
// application at once.
class TKvForm final : public QObject
{
    Q_OBJECT

public:
    explicit TKvForm(QWidget* form);
    // A framework dialog's set-up: no caption buttons, a language client of its own, linked
    // to the engine's store and applied.
    static TKvForm* AttachToDialog(QWidget* dialog);

    void ApplyLanguageData();
    void ApplyFormProperties();

private:
    QWidget* FForm;
};
