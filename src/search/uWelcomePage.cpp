/*
 * Fills the welcome page template with the language's words, the stored address, the field text
 * and the status line, and returns the HTML or the template's error. Every value taken from
 * settings, from user input or from the language pack is HTML-escaped before it goes in.
 */
#include "search/uWelcomePage.h"

#include "search/BrimTpl.h"

TPageBuild MakeWelcomeHtml(const TWelcomePage& page, const std::function<QString(const QString& name)>& appString,
                           const QString& templateFile)
{
    const auto text = [&](const char* name) { return HtmlEscape(appString(QLatin1String(name))); };
    try {
        TBrimTpl tpl;
        tpl.LoadTpl(templateFile);
        tpl.SetVar(QStringLiteral("APP_PATH"), HtmlEscape(PageAppPath()));
        tpl.SetVar(QStringLiteral("WELCOME_TITLE"), text("Welcome.Title"));
        tpl.SetVar(QStringLiteral("WELCOME_INTRO"), text("Welcome.Intro"));
        tpl.SetVar(QStringLiteral("WELCOME_SERVER"), text("Welcome.Server"));
        tpl.SetVar(QStringLiteral("SERVER_ADDRESS"),
                   page.StoredAddress.isEmpty() ? text("Welcome.NoAddress") : HtmlEscape(page.StoredAddress));
        tpl.SetVar(QStringLiteral("SERVER_CLASS"),
                   page.StoredAddress.isEmpty() ? QStringLiteral("server none") : QStringLiteral("server"));
        tpl.SetVar(QStringLiteral("FIELD_LABEL"), text("Welcome.Field"));
        tpl.SetVar(QStringLiteral("FIELD_VALUE"), HtmlEscape(page.FieldText));
        tpl.SetVar(QStringLiteral("CONNECT"), text("Welcome.Connect"));
        // While a contact is under way the button waits; the field may still be corrected.
        tpl.SetVar(QStringLiteral("CONNECT_STATE"),
                   page.State == EWelcomeState::Connecting ? QStringLiteral("disabled") : QString());
        // Indexed by the state's enum value (Ready 0, Connecting 1, Failed 2), so a new state
        // needs a new entry here.
        static const char* const classes[] = {"status", "status busy", "status failed"};
        tpl.SetVar(QStringLiteral("STATUS_CLASS"), QLatin1String(classes[static_cast<int>(page.State)]));
        tpl.SetVar(QStringLiteral("STATUS"), HtmlEscape(page.Message));
        tpl.MakeHtml();
        return {true, tpl.OutPutHtml(), QString()};
    } catch (const ETplError& e) {
        return {false, QString(), e.Message()};
    }
}
