#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QVariantMap>

// The object the player page reaches through the web channel as "player". The program's
// messages go to the page as signal arguments, never as script source; the page's commands
// come back through the slots.
class TPlayerBridge final : public QObject
{
    Q_OBJECT
    // The page's words (its buttons' names, its states) in the chosen language, by the
    // names player.js uses; set before the page connects.
    Q_PROPERTY(QVariantMap words MEMBER Words CONSTANT)

public:
    using QObject::QObject;

    QVariantMap Words;

    std::function<void(const QString& command, const QString& args)> OnCommand;
    std::function<void()> OnReady;

signals:
    // One message of the program ("Stop,", "Title,...", "Wait,", "Play,...", ...).
    void message(const QString& text);
    // Why the song cannot be played; the page leaves its waiting state and shows it.
    void failed(const QString& reason);

public slots:
    void command(const QString& command, const QString& args)
    {
        if (OnCommand)
            OnCommand(command, args);
    }
    // The page has connected to the channel and listens from now on.
    void ready()
    {
        if (OnReady)
            OnReady();
    }
};
