#pragma once

#include <functional>
#include <optional>

#include <QMenu>

// The speed limit of all transfers together as a menu: no limit, 128, 512, 1024 and
// 4096 KiB/s, the limit of the user's own when it is none of these, and "Other limit..."
// to type one. A choice stores "Net.LimitRate" and reaches running transfers at once. The
// entries are made afresh each time the menu opens, so they show the limit as it stands.
class TSpeedLimitMenu final : public QMenu
{
    Q_OBJECT

public:
    explicit TSpeedLimitMenu(QWidget* parent = nullptr);

    // "No limit" or "512 KiB/s", in the language's words.
    static QString LimitText(qint64 kibPerSecond);
    void Refill();

    // Asks for a limit (KiB/s) starting from the current one; nullopt when cancelled.
    // Tests replace it.
    std::function<std::optional<qint64>(qint64 current)> AskLimit;

signals:
    void limitChosen(qint64 kibPerSecond);

private:
    void Choose(qint64 kibPerSecond);
};
