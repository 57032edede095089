/*
 * Contacts a server address for service information: it checks the address, fetches the "Update"
 * request with a single downloader, applies the reply to the settings store and reports one
 * TServiceContactResult through OnDone. Start runs first; Answered or Failed are called later by
 * the downloader's callbacks. A refused address is returned by Start directly and never reaches
 * OnDone. ServiceContactText and LastContactText turn a result or a stored date into the words
 * shown to the user.
 */
#include "search/uServiceContact.h"

#include <QDateTime>

#include "common/DebugLog.h"
#include "framework/KvSettings.h"
#include "framework/KvUpdateReply.h"
#include "net/SingleDownloader.h"
#include "search/uMDDef.h"

std::optional<TServiceContactResult> RefusedAddress(const QString& address)
{
    // The trimmed address is both the one checked and the one reported, so leading or trailing
    // spaces never show up in a message.
    const QString trimmed = address.trimmed();
    const EServerAddressProblem problem = CheckServerAddress(trimmed);
    if (problem == EServerAddressProblem::None)
        return std::nullopt;
    return TServiceContactResult{EServiceContactFailure::BadAddress, problem, trimmed, QString()};
}

TServiceContact::TServiceContact() : FDownload(std::make_unique<TSingleDownloader>())
{
    FDownload->AcceptTypes = QStringLiteral("*/*");
    FDownload->HttpCharset = THttpCharset::KAnsi;
    // Both callbacks capture this, which is why the destructor aborts the download first.
    FDownload->OnDoneString = [this](TSingleDownloader*, const QString& reply) { Answered(reply); };
    FDownload->OnError = [this](TSingleDownloader*) { Failed(); };
}

TServiceContact::~TServiceContact()
{
    FDownload->Abort();
}

std::optional<TServiceContactResult> TServiceContact::Start(const QString& address)
{
    // Any fetch still running is aborted before FAddress is replaced, so its answer cannot be
    // reported under the new address.
    Abort();
    if (std::optional<TServiceContactResult> refused = RefusedAddress(address))
        return refused;
    FAddress = address.trimmed();
    FDownload->URL = MakerRequestURL(FAddress, QStringLiteral("Update"));
    DebugLog::LogTag(QStringLiteral("KvUpdate"), QStringLiteral("Service information from ") + FDownload->URL);
    FDownload->GetString();
    return std::nullopt;
}

void TServiceContact::Abort()
{
    FDownload->Abort();
}

bool TServiceContact::Busy() const
{
    return FDownload->Busy();
}

void TServiceContact::Answered(const QString& reply)
{
    TKvSettings& settings = SettingsStore();
    const TUpdateReply parsed = ParseUpdateReply(reply, settings.GetSettingString(QStringLiteral("App.MagicWord")));
    // The reply is applied to the settings before its acceptance is checked.
    ApplyUpdateReply(parsed, settings, QDateTime::currentDateTimeUtc());
    TServiceContactResult result{EServiceContactFailure::None, EServerAddressProblem::None, FAddress, QString()};
    // "URL.Update" is stored only when the reply was accepted and the settings now hold what
    // HasServiceInformation needs.
    if (!parsed.Accepted)
        result.Failure = EServiceContactFailure::NotTheServer;
    else if (!HasServiceInformation())
        result.Failure = EServiceContactFailure::NoServiceInformation;
    else
        settings.SetSettingstring(QStringLiteral("URL.Update"), FAddress);
    if (OnDone)
        OnDone(result);
}

void TServiceContact::Failed()
{
    // The detail is the downloader's last error text, which ServiceContactText puts into "%2".
    const TServiceContactResult result{EServiceContactFailure::NoAnswer, EServerAddressProblem::None, FAddress,
                                       FDownload->LastError().Text};
    if (OnDone)
        OnDone(result);
}

QString ServiceContactText(const TServiceContactResult& result,
                           const std::function<QString(const QString& name)>& appString)
{
    // The helper fills "%1" of the looked-up words with the address.
    const auto text = [&](const char* name) { return appString(QLatin1String(name)).arg(result.Address); };
    switch (result.Failure) {
    case EServiceContactFailure::None:
        return text("Contact.Done");
    case EServiceContactFailure::BadAddress:
        switch (result.AddressProblem) {
        case EServerAddressProblem::Empty:
            // An empty address has nothing to show, so these words get no "%1" fill.
            return appString(QStringLiteral("Contact.AddressEmpty"));
        case EServerAddressProblem::NotWeb:
            return text("Contact.AddressNotWeb");
        case EServerAddressProblem::Invalid:
        // A BadAddress result with no problem set is reported as an invalid address.
        case EServerAddressProblem::None:
            return text("Contact.AddressInvalid");
        }
        // This break is reached only by a problem value outside the listed ones, which ends with
        // the empty string below.
        break;
    case EServiceContactFailure::NoAnswer:
        // One pass, so a "%2" inside the address is not taken for the detail's place.
        return appString(QStringLiteral("Contact.NoAnswer")).arg(result.Address, result.Detail);
    case EServiceContactFailure::NotTheServer:
        return text("Contact.NotTheServer");
    case EServiceContactFailure::NoServiceInformation:
        return text("Contact.NoServiceInfo");
    }
    return QString();
}

QString LastContactText(const QString& lastDateText)
{
    const QDateTime last = ParseUpdateDate(lastDateText);
    // An unreadable date gives an empty string; a valid one is shown in local time, for example
    // "2024-05-01 14:30".
    return last.isValid() ? last.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString();
}
