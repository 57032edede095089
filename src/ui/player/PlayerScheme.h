#pragma once

#include <functional>
#include <memory>

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

struct TPreviewStream;

// The player page's private scheme "xmp". It serves the page, its script and style from the
// program folder's res/ and Qt's channel script, and the audio of the stream being
// previewed when the engine cannot read that stream itself (an FLV). Registered in main()
// before the application object, as the engine requires.
void RegisterPlayerScheme();

// "xmp://player/player.html".
QUrl PlayerPageUrl();
// The address under which the page asks for the audio of the stream at source.
QUrl PreviewAudioUrl(const QString& source);

// Answers the scheme's requests on the main thread. Only the current preview's source is
// ever fetched: a page cannot make the program fetch any other address. Its audio is made
// once (on a worker thread) and kept until the next preview or the end of the handler, so
// the engine's repeated range requests cost nothing; each reply reads its own copy of the
// shared bytes.
class TPlayerSchemeHandler final : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    explicit TPlayerSchemeHandler(QObject* parent = nullptr);
    ~TPlayerSchemeHandler() override;
    Q_DISABLE_COPY_MOVE(TPlayerSchemeHandler)

    // A new preview: the previous one's audio is released and its work stopped.
    void SetPreviewSource(const QString& source);
    // Why the current preview's audio could not be made (after OnPreviewFailed).
    std::function<void(const QString& reason)> OnPreviewFailed;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    void ServeFile(QWebEngineUrlRequestJob* job, const QString& fileName, const QByteArray& mimeType);
    void ServePreview(QWebEngineUrlRequestJob* job);
    void StartPreview();
    void PreviewMade(const std::shared_ptr<TPreviewStream>& stream);

    std::shared_ptr<TPreviewStream> FStream;
};
