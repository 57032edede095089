#pragma once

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

    void SetStatusInfo(const QString& aInfo);
    void SetBackInfo();

private:
    void Show();

    std::unique_ptr<Ui::frmStatus> FUi;
};
