/*
 * Fills the speed limit menu each time it is about to show, from fixed presets and from the limit
 * read from the settings store. A preset entry, or a value typed through AskLimit, goes to Choose,
 * which stores the limit and emits limitChosen.
 */
#include "ui/download/SpeedLimitMenu.h"

#include <algorithm>
#include <iterator>

#include <QActionGroup>
#include <QInputDialog>

#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "framework/KvTransferSettings.h"

namespace
{
// Values are in KiB/s; 0 means no limit and shows as "Limit.None".
constexpr qint64 KPresets[] = {0, 128, 512, 1024, 4096};
} // namespace

TSpeedLimitMenu::TSpeedLimitMenu(QWidget* parent) : QMenu(parent)
{
    // The dialog allows 0 to KMaxLimitRateKiB in steps of 64, and both values are narrowed to int.
    // A cancel gives nullopt, so nothing is stored.
    AskLimit = [this](qint64 current) -> std::optional<qint64> {
        TKvEngine* engine = TKvEngine::AppEngine();
        bool ok = false;
        const int value = QInputDialog::getInt(parentWidget(), engine ? engine->AppName() : QString(),
                                               AppString(QStringLiteral("Limit.Ask")), static_cast<int>(current), 0,
                                               static_cast<int>(KMaxLimitRateKiB), 64, &ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    };
    connect(this, &QMenu::aboutToShow, this, &TSpeedLimitMenu::Refill);
}

QString TSpeedLimitMenu::LimitText(qint64 kibPerSecond)
{
    return kibPerSecond > 0 ? AppString(QStringLiteral("Limit.Rate")).arg(kibPerSecond)
                            : AppString(QStringLiteral("Limit.None"));
}

void TSpeedLimitMenu::Refill()
{
    // Clearing first drops the entries of the previous opening before the new ones are added.
    clear();
    const qint64 current = LimitRateSetting(SettingsStore());
    auto* group = new QActionGroup(this);
    const auto add = [this, group, current](qint64 kibPerSecond) {
        QAction* action = addAction(LimitText(kibPerSecond), this, [this, kibPerSecond] { Choose(kibPerSecond); });
        action->setCheckable(true);
        action->setChecked(kibPerSecond == current);
        group->addAction(action);
    };
    for (const qint64 preset : KPresets)
        add(preset);
    // A stored limit outside the presets, such as 300, gets its own checked entry after 4096, so
    // the current value always appears checked.
    if (std::find(std::begin(KPresets), std::end(KPresets), current) == std::end(KPresets))
        add(current);
    addSeparator();
    addAction(AppString(QStringLiteral("Limit.Other")), this, [this, current] {
        if (const std::optional<qint64> chosen = AskLimit(current))
            Choose(*chosen);
    });
}

void TSpeedLimitMenu::Choose(qint64 kibPerSecond)
{
    SetLimitRateSetting(SettingsStore(), kibPerSecond);
    // The signal carries the value read back from the store, not the argument, so listeners see
    // whatever the store kept.
    emit limitChosen(LimitRateSetting(SettingsStore()));
}
