// Writes the icons of the window and of the station as PNG files for the desktop's icon theme:
// render_icon DIR SIZE... gives DIR/SIZExSIZE/apps/io.github.quorrin.Quorrin.png and
// io.github.quorrin.Station.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

#include "app/Pictures.h"

namespace {

// The window icon with a green pass badge over its lower right corner, as the station's tile
// shows a unit that passed; the same shapes as quorrin-station.svg.
QImage MakeStationIcon(int size) {
    QImage image = MakeWindowIcon(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(QColor(0x1E, 0x8E, 0x3E));
    p.drawEllipse(QPointF(24.5, 24.5), 6.5, 6.5);
    p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(21.3, 24.7), QPointF(23.6, 27), QPointF(27.7, 22.3)}));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 1;
    for (const QString& text : args.mid(1)) {
        const int size = text.toInt();
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args.first()).arg(size);
        if (size <= 0 || !QDir().mkpath(dir) ||
            !MakeWindowIcon(size).save(dir + QStringLiteral("/io.github.quorrin.Quorrin.png")) ||
            !MakeStationIcon(size).save(dir + QStringLiteral("/io.github.quorrin.Station.png"))) {
            std::fprintf(stderr, "render_icon: cannot write the %s icon\n", qPrintable(text));
            return 1;
        }
    }
    return 0;
}
