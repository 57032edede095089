/*
 * Applies a skin file as the application's style sheet. The file is read, up to 32 MiB, and parsed
 * by ReadSkinFile. Its pictures are written into a new numbered subfolder of one temporary folder
 * kept for the run, and each "@skin/" in the style sheet is pointed at that subfolder. Every
 * failure returns before setStyleSheet, so the current look stays in place.
 */
#include "ui/framework/KvSkinDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/AtomicFile.h"
#include "framework/KvSkinFile.h"

namespace
{
constexpr qint64 KMaxSkinFile = 32 * 1024 * 1024;

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// The pictures of the skins loaded in this run, removed when the program ends.
QString UnpackFolder()
{
    // Created on first use; QTemporaryDir removes it, with every subfolder, when it is destroyed
    // at program exit.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varnelo-skin-XXXXXX"));
    static int loads = 0;
    // Each load takes the next number, 1, 2, 3 and so on, so a new skin's pictures never overwrite
    // those of a skin loaded earlier in the run.
    const QString path = folder.filePath(QString::number(++loads));
    // An empty path means the temporary folder or the subfolder could not be created.
    return folder.isValid() && QDir().mkpath(path) ? path : QString();
}
} // namespace

bool ApplySkinFile(const QString& file, bool dressFrames, QString* error)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return Fail(error, QStringLiteral("no application"));
    if (file.isEmpty()) {
        app->setStyleSheet(QString());
        return true;
    }
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return Fail(error, input.errorString());
    // Checked on the open file before anything is read, so an oversized file is never loaded into
    // memory.
    if (input.size() > KMaxSkinFile)
        return Fail(error, QStringLiteral("skin file too large"));
    const std::optional<TSkinContent> skin = ReadSkinFile(input.readAll(), error);
    // The reason is left to ReadSkinFile, which receives error.
    if (!skin)
        return false;
    const QString folder = UnpackFolder();
    if (folder.isEmpty())
        return Fail(error, QStringLiteral("no folder for the skin's pictures"));
    for (const auto& [name, data] : skin->Files) {
        const QString path = QDir(folder).filePath(name);
        TAtomicFileOptions options;
        options.CreateFolder = true;
        // A failed write stops at once; pictures already written stay in the folder.
        if (!WriteFileAtomically(path, data, options))
            return Fail(error, QStringLiteral("cannot unpack ") + name);
    }
    QString style = skin->ControlStyle;
    if (dressFrames)
        style += u'\n' + skin->FrameStyle;
    // Example: on the third load into run folder T, "url(@skin/btn.png)" becomes
    // "url(T/3/btn.png)".
    app->setStyleSheet(style.replace(QStringLiteral("@skin/"), folder + u'/'));
    return true;
}
