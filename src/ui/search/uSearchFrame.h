#pragma once

#include <functional>
#include <memory>

#include <QWidget>

namespace Ui
{
class frmSearchFrame;
}
class QComboBox;

// The keyword box: an editable drop-down list of the last ten keywords, newest first, with
// "- Clear -" at the end, the grey hint while it is empty and unfocused, Enter to search.
class TfrmSearchFrame final : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSearchFrame(QWidget* parent = nullptr);
    ~TfrmSearchFrame() override;
    Q_DISABLE_COPY_MOVE(TfrmSearchFrame)

    // Enter was pressed in the box.
    std::function<void(const QString& keyword)> OnSearch;

    QString Keyword() const;
    void SetKeyword(const QString& aKeyword);
    void LoadKeywords();
    void SaveKeyword(const QString& aKeyword);
    void ClearKeyword();
    // The hint and the clear entry in the current language.
    void LanguageChanged();

    QComboBox* cbKeyword() const;
    // Puts the focus into the box with its text selected, so typing replaces it.
    void FocusBox();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cbKeywordActivated(int index);
    void ShowHint(bool shown);

    std::unique_ptr<Ui::frmSearchFrame> FUi;
};
