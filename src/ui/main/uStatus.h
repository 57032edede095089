#pragma once

#include <functional>
#include <memory>

#include <QWidget>

namespace Ui
{
class frmStatus;
}

// The status line: the text shown now and the one before it, so that a passing message
// (the player resolving a preview) can give the line back.
class TfrmStatus final : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmStatus(QWidget* parent = nullptr);
    ~TfrmStatus() override;
    Q_DISABLE_COPY_MOVE(TfrmStatus)

    QString StatusInfo;
    QString BackInfo;
    std::function<void()> StatusInfoChange;

    void SetStatusInfo(const QString& aInfo);
    void SetBackInfo();
    // The text info stands for was brought up to date: it changes where it is shown now or
    // kept to come back, and a passing message stays.
    void ReplaceInfo(const QString& info, const QString& aInfo);

private:
    void Show();

    std::unique_ptr<Ui::frmStatus> FUi;
};
