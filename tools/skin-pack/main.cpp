// varnelo-skin-pack COMMON SKIN OUT: builds a skin file from the tree's sources. The style
// sheets of COMMON (style.qss, frames.qss) are filled with the colours of SKIN/colors.ini
// ("$name" becomes its value); SKIN's own style.qss and frames.qss are added after them,
// and every other file of COMMON and SKIN (the pictures, SKIN's replacing COMMON's) goes
// in as it is.
#include <cstdio>
#include <map>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "common/AtomicFile.h"
#include "framework/KvSkinFile.h"

namespace
{
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Longest names first, so "$accent_soft" is not read as "$accent" + "_soft".
QString Fill(QString text, const std::map<QString, QString>& colors)
{
    for (auto it = colors.rbegin(); it != colors.rend(); ++it)
        text.replace(u'$' + it->first, it->second);
    return text;
}

void AddFiles(const QString& root, std::map<QString, QByteArray>& files)
{
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        if (name != QLatin1String("style.qss") && name != QLatin1String("frames.qss") &&
            name != QLatin1String("colors.ini"))
            files[name] = ReadAll(path);
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: varnelo-skin-pack COMMON SKIN OUT\n");
        return 2;
    }
    const QDir common(args[1]);
    const QDir skin(args[2]);
    std::map<QString, QString> colors;
    for (const QByteArray& line : ReadAll(skin.filePath(QStringLiteral("colors.ini"))).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && !line.startsWith('#'))
            colors[QString::fromUtf8(line.left(eq)).trimmed()] = QString::fromUtf8(line.mid(eq + 1)).trimmed();
    }
    QList<QPair<QString, QByteArray>> entries;
    for (const char* sheet : {"style.qss", "frames.qss"}) {
        const QString name = QString::fromLatin1(sheet);
        const QString text =
            QString::fromUtf8(ReadAll(common.filePath(name))) + u'\n' + QString::fromUtf8(ReadAll(skin.filePath(name)));
        const QString filled = Fill(text, colors);
        if (filled.contains(u'$')) {
            std::fprintf(stderr, "varnelo-skin-pack: %s of %s names a colour it does not have\n", sheet,
                         qPrintable(args[2]));
            return 1;
        }
        entries.append({name, filled.toUtf8()});
    }
    std::map<QString, QByteArray> files;
    AddFiles(common.path(), files);
    AddFiles(skin.path(), files);
    for (const auto& [name, data] : files)
        entries.append({name, data});
    TAtomicFileOptions options;
    options.CreateFolder = true;
    if (!WriteFileAtomically(args[3], WriteSkinFile(entries), options)) {
        std::fprintf(stderr, "varnelo-skin-pack: cannot write %s\n", qPrintable(args[3]));
        return 1;
    }
    return 0;
}
