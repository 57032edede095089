/*
 * Registers the "xmd" scheme once per process and installs, once per profile, a handler that
 * denies each request for it.
 */
#include "ui/search/XmdScheme.h"

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace
{
const QByteArray KXmdScheme = QByteArrayLiteral("xmd");

class TXmdSchemeHandler final : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Every request is failed as denied, so no content is ever served for the scheme.
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};
} // namespace

void RegisterXmdScheme()
{
    // schemeByName gives a scheme with an empty name when none is registered, so a name here means
    // registration already happened.
    if (!QWebEngineUrlScheme::schemeByName(KXmdScheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(KXmdScheme);
    // No flags: links to it work from local and remote pages alike.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void InstallXmdSchemeHandler(QWebEngineProfile* profile)
{
    if (QWebEngineUrlScheme::schemeByName(KXmdScheme).name().isEmpty() || profile->urlSchemeHandler(KXmdScheme))
        return;
    // The handler's parent is the profile, which owns and deletes it.
    profile->installUrlSchemeHandler(KXmdScheme, new TXmdSchemeHandler(profile));
}
