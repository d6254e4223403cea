// Writes a picture of one X window, or of the whole screen, into a PNG file, for
// tools/screenshots:  screengrab <file.png> [window id]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        fprintf(stderr, "usage: screengrab <file.png> [window id]\n");
        return 2;
    }
    bool ok = true;
    const WId window = args.size() == 3 ? WId(args.at(2).toULongLong(&ok, 0)) : 0;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!ok || !screen) {
        fprintf(stderr, "screengrab: no such window or no screen\n");
        return 2;
    }
    const QPixmap picture = screen->grabWindow(window);
    if (picture.isNull() || !picture.save(args.at(1), "PNG")) {
        fprintf(stderr, "screengrab: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
