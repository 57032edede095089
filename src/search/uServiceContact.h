#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "framework/KvServerUrl.h"

class TSingleDownloader;

// One contact with the maker's update server made for the site's service information,
// without a dialog: the welcome page's "Connect" and the Options page's "Check now". The
// reply is stored as every update check stores it; the owner learns whether the first
// screen can be shown now, or why not.

enum class EServiceContactFailure
{
    None,
    BadAddress,          // the typed address is no http(s) address; nothing was asked
    NoAnswer,            // the request failed (no connection, an error status, ...)
    NotTheServer,        // something answered, without the product word
    NoServiceInformation // the server answered, but the first screen still lacks its addresses
};

struct TServiceContactResult
{
    EServiceContactFailure Failure = EServiceContactFailure::None;
    EServerAddressProblem AddressProblem = EServerAddressProblem::None; // with BadAddress
    QString Address;
    QString Detail; // with NoAnswer: the transfer's own line

    bool Ok() const { return Failure == EServiceContactFailure::None; }
};

// Nothing when address (surrounding blanks dropped) can be asked; else why not (BadAddress).
std::optional<TServiceContactResult> RefusedAddress(const QString& address);

class TServiceContact final
{
public:
    TServiceContact();
    ~TServiceContact();
    Q_DISABLE_COPY_MOVE(TServiceContact)

    // Asks the server at address (as the setting "URL.Update" holds it; surrounding blanks
    // are dropped). An address that cannot be asked ends at once and is returned; otherwise
    // OnDone reports the end from the event loop, and a contact that brought the service
    // information stores address as "URL.Update". A contact still under way is dropped.
    std::optional<TServiceContactResult> Start(const QString& address);
    void Abort();
    bool Busy() const;

    std::function<void(const TServiceContactResult& result)> OnDone;

private:
    void Answered(const QString& reply);
    void Failed();

    std::unique_ptr<TSingleDownloader> FDownload;
    QString FAddress;
};

// The line the user reads about a contact, in the language's words ("Contact.*" entries of
// appString, each taking the address as %1).
QString ServiceContactText(const TServiceContactResult& result,
                           const std::function<QString(const QString& name)>& appString);
// "2026-12-13 14:05" in local time for "Update.LastDate"; empty when there was no contact.
QString LastContactText(const QString& lastDateText);
