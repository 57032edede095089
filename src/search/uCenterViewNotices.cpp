/*
 * Builds the failure and no-match notice pages and the matching status-bar texts. Both pages fill
 * a TNotice whose fields are already markup. RenderNotice loads the template into a TBrimTpl,
 * records each field as a top-level variable and opens one "retry" instance only when a link
 * exists. Template errors come back in TPageBuild rather than as exceptions. Subject words the
 * request twice: escaped with the keyword in a span for pages, and plain with the keyword quoted
 * for status texts.
 */
#include "search/uCenterViewNotices.h"

#include "search/BrimTpl.h"
#include "search/uCenterViewLinks.h"
#include "search/uPageFailure.h"
#include "search/uPageRequest.h"

namespace
{
QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

QString Plain(const QString& text)
{
    return text;
}

// The words naming the request, each text passed through form (plain or escaped); keyword
// is already in the form its place needs.
QString Subject(const TPageRequest& request, const TAppStringFunc& appString, const QString& keyword,
                QString (*form)(const QString&))
{
    switch (request.Kind) {
    case EPageRequestKind::Search:
        // Page 1 or lower leaves the page number out; for Page 3, Page.ResultsForPage gets the
        // keyword as %1 and "3" as %2.
        if (request.Page > 1)
            return form(appString(QStringLiteral("Page.ResultsForPage"))).arg(keyword, QString::number(request.Page));
        return form(appString(QStringLiteral("Page.ResultsFor"))).arg(keyword);
    case EPageRequestKind::HotSongs:
        return form(appString(QStringLiteral("Page.HotSongs")));
    case EPageRequestKind::KeywordList:
        // A keyword list is named by its own title, with no app string.
        return form(request.Title);
    }
    return QString();
}

// The heading as markup, the keyword marked as on the result page.
QString SubjectHtml(const TPageRequest& request, const TAppStringFunc& appString)
{
    return Subject(request, appString, QStringLiteral("<span class=\"key\">%1</span>").arg(HtmlEscape(request.Keyword)),
                   HtmlEscape);
}

struct TNotice
{
    QString Kind; // the class that gives the page its look
    QString Subject;
    QString Heading;
    QString Reason;
    QString Advice;
    QString Detail;
    QString RetryLink; // empty: no "Try again"
};

// Every value of notice is markup already.
TPageBuild RenderNotice(const TNotice& notice, const TAppStringFunc& appString, const QString& templateFile)
{
    try {
        TBrimTpl tpl;
        tpl.LoadTpl(templateFile);
        // Values without markup of their own are escaped here, since TBrimTpl inserts values
        // unchanged; SetVar's rewrite of "\'" to "'" applies to every one of them.
        tpl.SetVar(QStringLiteral("APP_PATH"), HtmlEscape(PageAppPath()));
        tpl.SetVar(QStringLiteral("LANG"), HtmlEscape(appString(QStringLiteral("Page.Language"))));
        tpl.SetVar(QStringLiteral("KIND"), notice.Kind);
        tpl.SetVar(QStringLiteral("SUBJECT"), notice.Subject);
        tpl.SetVar(QStringLiteral("HEADING"), notice.Heading);
        tpl.SetVar(QStringLiteral("REASON"), notice.Reason);
        tpl.SetVar(QStringLiteral("ADVICE"), notice.Advice);
        tpl.SetVar(QStringLiteral("DETAIL"), notice.Detail);
        if (!notice.RetryLink.isEmpty()) {
            // The template's retry block is output only when this instance is recorded, so without
            // a link it produces nothing.
            tpl.BeginBlock(QStringLiteral("retry"));
            tpl.SetVar(QStringLiteral("RETRY_LINK"), notice.RetryLink);
            tpl.SetVar(QStringLiteral("TRY_AGAIN"), HtmlEscape(appString(QStringLiteral("Page.TryAgain"))));
            tpl.EndBlock(QStringLiteral("retry"));
        }
        tpl.MakeHtml();
        return {true, tpl.OutPutHtml(), QString()};
    } catch (const ETplError& e) {
        return {false, QString(), e.Message()};
    }
}

TPageRequest SearchRequest(const QString& keyword)
{
    TPageRequest request;
    // Only Keyword is set; Subject reads Kind and Page from TPageRequest's defaults.
    request.Keyword = keyword;
    return request;
}
} // namespace

QString PageRequestSubject(const TPageRequest& request, const TAppStringFunc& appString)
{
    return Subject(request, appString, Quoted(request.Keyword), Plain);
}

TPageBuild MakeFailureHtml(const TPageRequest& request, const TPageFailure& failure, const TAppStringFunc& appString,
                           const QString& templateFile)
{
    TNotice notice;
    notice.Kind = QStringLiteral("failure");
    notice.Subject = SubjectHtml(request, appString);
    notice.Heading = HtmlEscape(appString(QStringLiteral("Page.FailedHeading")));
    notice.Reason = HtmlEscape(PageFailureReason(failure, appString));
    notice.Advice = HtmlEscape(PageFailureAdvice(failure, appString));
    notice.Detail = HtmlEscape(failure.Detail);
    // Escaped because the link carries "&" between its parameters and is inserted as it stands.
    notice.RetryLink = HtmlEscape(PageRequestLink(request));
    return RenderNotice(notice, appString, templateFile);
}

TPageBuild MakeNoMatchHtml(const QString& keyword, const TAppStringFunc& appString, const QString& templateFile)
{
    TNotice notice;
    notice.Kind = QStringLiteral("nomatch");
    notice.Subject = SubjectHtml(SearchRequest(keyword), appString);
    // The keyword is quoted before escaping, so quotes and words are escaped together.
    notice.Heading = HtmlEscape(appString(QStringLiteral("Page.NoMatch")).arg(Quoted(keyword)));
    notice.Reason = HtmlEscape(appString(QStringLiteral("Page.NoMatchHint")));
    // No RetryLink is set, so a no-match page offers no "Try again".
    return RenderNotice(notice, appString, templateFile);
}

QString PageFailureStatus(const TPageRequest& request, const TPageFailure& failure, const TAppStringFunc& appString)
{
    // Uses the plain subject, not the markup one, because status text is not HTML.
    return appString(QStringLiteral("Status.PageFailed"))
        .arg(PageRequestSubject(request, appString), PageFailureReason(failure, appString));
}

QString NoMatchStatus(const QString& keyword, const TAppStringFunc& appString)
{
    return appString(QStringLiteral("Status.NoMatch")).arg(Quoted(keyword));
}
