// varnelo-render-svg IN.svg OUT.png [SCALE]: renders a picture of the tree's artwork into
// the PNG the program loads (at its own size times SCALE, transparency kept).
#include <cstdio>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: varnelo-render-svg IN.svg OUT.png [SCALE]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // text in the pictures needs the font database
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "varnelo-render-svg: cannot read %s\n", argv[1]);
        return 1;
    }
    const double scale = argc > 3 ? QString::fromLatin1(argv[3]).toDouble() : 1.0;
    QImage image((svg.defaultSize() * (scale > 0 ? scale : 1.0)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "varnelo-render-svg: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
