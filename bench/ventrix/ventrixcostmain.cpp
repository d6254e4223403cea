// What ventrix costs, beside a bare Qt Widgets window of 8 tabs, in the same run: the time
// from starting the program to its main window shown, its resident memory then, and its
// resident memory after every page (and every tab on it) has been shown. Each program runs
// --runs times (5 by default), one after the other, each time in a process of its own with
// a fresh profile folder; the medians are printed. Run it on a display (DISPLAY, for example
// under xvfb-run) or with QT_QPA_PLATFORM=offscreen. ventrix reaches no bus and no register
// here: what is measured is the program and its window.
//
//     xvfb-run -s '-screen 0 1280x720x24' build/rel/bench/ventrix/ventrix_cost --runs 5

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int RunLimitMs = 120000;

struct Run
{
    double shownMs = 0;
    double startMb = 0;
    double pagesMb = 0;
};

struct Figures
{
    QList<double> shownMs;
    QList<double> startMb;
    QList<double> pagesMb;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n == 0 ? 0 : (n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2);
}

// Runs the program once; false with the reason when it did not report both lines.
bool runOnce(const QString &program, int run, Run *result, QString *error)
{
    QTemporaryDir profile;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ALLUSERSPROFILE"), profile.path());
    // No broker and no services manager: the window is what is measured.
    environment.insert(QStringLiteral("RELAYD_ADDRESS"), QStringLiteral("127.0.0.1:1"));
    environment.insert(QStringLiteral("QTSOLUTIONS_SERVICE_BACKEND"), QStringLiteral("fake"));
    environment.insert(QStringLiteral("QTSOLUTIONS_SERVICE_STATE"),
                       profile.filePath(QStringLiteral("services.ini")));
    environment.insert(QStringLiteral("QTSOLUTIONS_INSTANCE_SUFFIX"),
                       QStringLiteral("-cost-%1").arg(run));
    environment.insert(QStringLiteral("QTKIT_SYSTEM_CLOCK"), QStringLiteral("fake"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, QStringList());
    bool shown = false;
    bool pages = false;
    while (!pages && clock.elapsed() < RunLimitMs
           && (process.canReadLine() || process.waitForReadyRead(RunLimitMs))) {
        while (process.canReadLine()) {
            const QList<QByteArray> words = process.readLine().trimmed().split(' ');
            const double mb = words.value(1).toDouble() / 1024;
            if (words.value(0) == "shown") {
                result->shownMs = double(clock.nsecsElapsed()) / 1e6;
                result->startMb = mb;
                shown = true;
            } else if (words.value(0) == "pages") {
                result->pagesMb = mb;
                pages = true;
            }
        }
    }
    if (!process.waitForFinished(RunLimitMs)) {
        process.kill();
        process.waitForFinished();
    }
    if (!shown || !pages) {
        *error = QStringLiteral("%1 did not report its window (%2)")
                         .arg(program, process.errorString());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("ventrix's start and memory beside a bare "
                                                    "Qt Widgets window of 8 tabs."));
    parser.addHelpOption();
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Runs of each program."),
                                  QStringLiteral("n"), QStringLiteral("5"));
    parser.addOption(runs);
    parser.process(app);
    const int count = qMax(1, parser.value(runs).toInt());

    const QDir here(QCoreApplication::applicationDirPath());
    const QList<QPair<QString, QString>> programs
            = {{QStringLiteral("bare window, 8 tabs"),
                here.filePath(QStringLiteral("ventrix_cost_bare"))},
               {QStringLiteral("ventrix"), here.filePath(QStringLiteral("ventrix_cost_ventrix"))}};
    QList<Figures> figures;
    for (const auto &program : programs) {
        Figures of;
        for (int i = 0; i < count; ++i) {
            Run run;
            QString error;
            if (!runOnce(program.second, i, &run, &error)) {
                QTextStream(stderr) << error << Qt::endl;
                return 1;
            }
            of.shownMs << run.shownMs;
            of.startMb << run.startMb;
            of.pagesMb << run.pagesMb;
        }
        figures << of;
    }

    QTextStream out(stdout);
    out << "medians of " << count << " runs\n";
    out << "| program | start to window shown | resident after start | after every page |\n";
    out << "|---|---|---|---|\n";
    for (int i = 0; i < programs.size(); ++i) {
        out << "| " << programs.at(i).first << " | "
            << QString::number(median(figures.at(i).shownMs), 'f', 0) << " ms | "
            << QString::number(median(figures.at(i).startMb), 'f', 1) << " MB | "
            << QString::number(median(figures.at(i).pagesMb), 'f', 1) << " MB |\n";
    }
    out.flush();
    return 0;
}
