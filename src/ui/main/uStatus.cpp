/*
 * Shows one line of status text and keeps the text it replaced, so SetBackInfo can restore it;
 * each setter stores the text first, then repaints the label.
 */
#include "ui/main/uStatus.h"

#include "framework/KvMultiLang.h"
#include "ui_uStatus.h"

TfrmStatus::TfrmStatus(QWidget* parent) : QWidget(parent), FUi(std::make_unique<Ui::frmStatus>())
{
    FUi->setupUi(this);
    new TKvMultiLang(this);
}

TfrmStatus::~TfrmStatus() = default;

void TfrmStatus::SetStatusInfo(const QString& aInfo)
{
    BackInfo = StatusInfo;
    StatusInfo = aInfo;
    Show();
}

void TfrmStatus::SetBackInfo()
{
    StatusInfo = BackInfo;
    Show();
}

void TfrmStatus::Show()
{
    FUi->lblStatus->setText(StatusInfo);
}
