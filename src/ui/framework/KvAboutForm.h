#pragma once

#include <memory>

#include <QDialog>

namespace Ui
{
class frmKvAboutForm;
}
class QLabel;

// "About": the logo, the product's name, version, copyright and (in a translated language)
// its translator, and the links to the maker's support, licence and privacy pages. Escape
// closes it. Its texts are fixed when it is made.
class TfrmKvAboutForm final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmKvAboutForm(QWidget* parent = nullptr);
    ~TfrmKvAboutForm() override;
    Q_DISABLE_COPY_MOVE(TfrmKvAboutForm)

    Ui::frmKvAboutForm* Form() const { return FUi.get(); }
    // The address a link label opens (its "URL").
    static QString LinkURL(const QLabel* link);

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetLink(QLabel* link, const QString& url);

    std::unique_ptr<Ui::frmKvAboutForm> FUi;
};
