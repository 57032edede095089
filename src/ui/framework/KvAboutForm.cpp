/*
 * The About dialog. Its size comes from the logo strip, and its texts come from the engine's
 * library strings and settings, or stay empty when there is no engine. The support, EULA and
 * privacy labels act as links: SetLink stores a URL on each and installs the event filter, and a
 * left click hands that URL to the engine. Escape or closing the window ends the dialog as OK
 * does.
 */
#include "ui/framework/KvAboutForm.h"

#include <QMouseEvent>

#include "framework/KvEngine.h"
#include "framework/KvSettings.h"
#include "ui/framework/KvForm.h"
#include "ui/framework/KvLogoStrip.h"
#include "ui_KvAboutForm.h"

namespace
{
constexpr int KFormWidth = 373;
constexpr int KFormHeight = 293;
constexpr int KLogoHeight = 96;
// The property name under which SetLink stores each label's address.
const char* const KUrlProperty = "URL";
} // namespace

TfrmKvAboutForm::TfrmKvAboutForm(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::frmKvAboutForm>())
{
    FUi->setupUi(this);
    // The form's own texts first; the library texts below replace the ones they name.
    TKvForm::AttachToDialog(this);
    TKvEngine* engine = TKvEngine::AppEngine();
    // Without an engine, every library text is empty.
    const auto lib = [engine](const QString& name, const QStringList& args = {}) {
        return engine ? engine->GetLibStringEx(name, args) : QString();
    };

    // The dialog takes the size ShowLogoStrip returns for the base size and logo height.
    resize(ShowLogoStrip(FUi->pnLogo, FUi->imgLogo, QStringLiteral("res/images/about.png"),
                         QSize(KFormWidth, KFormHeight), KLogoHeight));

    setWindowTitle(lib(QStringLiteral("TfrmKvAboutForm.Caption")));
    FUi->btnOK->setText(lib(QStringLiteral("btnOk.Caption")));
    TKvSettings& settings = SettingsStore();
    QStringList lines{
        lib(QStringLiteral("TfrmKvAboutForm.CopyRightLine1")),
        lib(QStringLiteral("TfrmKvAboutForm.CopyRightLine2"), {settings.GetSettingString(QStringLiteral("App.Ver"))}),
        settings.GetSettingString(QStringLiteral("App.Copyright"))};
    const QString language = engine ? engine->Language() : QString();
    // A language line is added only for a non-English language. A non-empty language means an
    // engine exists, so the engine is used safely on the next line.
    if (!language.isEmpty() && language.compare(QStringLiteral("English"), Qt::CaseInsensitive) != 0)
        lines.append(lib(QStringLiteral("TfrmKvAboutForm.CopyRightLine3"), {language, engine->LanguageTranslator()}));
    FUi->lbInfo->setText(lines.join(u'\n'));

    FUi->lblSupport->setText(lib(QStringLiteral("lblSupport.Caption")));
    SetLink(FUi->lblSupport, engine ? engine->GetURL(QStringLiteral("support"), true) : QString());
    const bool showLinks = settings.GetSettingBool(QStringLiteral("about.showlink"));
    // With links turned off, the EULA and privacy labels get an empty address and are hidden.
    SetLink(FUi->btnEULA, showLinks && engine ? engine->GetURL(QStringLiteral("eula"), true) : QString());
    SetLink(FUi->btnPrivaryPolicy, showLinks && engine ? engine->GetURL(QStringLiteral("privary"), true) : QString());
    FUi->btnEULA->setVisible(showLinks);
    FUi->btnPrivaryPolicy->setVisible(showLinks);
    connect(FUi->btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmKvAboutForm::~TfrmKvAboutForm() = default;

QString TfrmKvAboutForm::LinkURL(const QLabel* link)
{
    return link->property(KUrlProperty).toString();
}

void TfrmKvAboutForm::SetLink(QLabel* link, const QString& url)
{
    link->setProperty(KUrlProperty, url);
    link->setProperty("link", true);
    // Looks like a link in the desktop's own look too (skins style "link" labels).
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    link->setForegroundRole(QPalette::Link);
    link->setCursor(Qt::PointingHandCursor);
    // The filter is installed on each label passed here, so eventFilter sees clicks on these
    // labels.
    link->installEventFilter(this);
}

bool TfrmKvAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        if (auto* link = qobject_cast<QLabel*>(watched)) {
            // The click is consumed even when there is no engine to open the page.
            if (TKvEngine* engine = TKvEngine::AppEngine())
                engine->ShowPageByURL(LinkURL(link));
            return true;
        }
    return QDialog::eventFilter(watched, event);
}

void TfrmKvAboutForm::reject()
{
    // Escape (or the window's close) ends the box as OK does.
    accept();
}
