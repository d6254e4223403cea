// The root: the one instance pages reach, its controllers, the translators, and the start
// refused while another instance runs.

#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"

#include "bus/cashboxbuscontroller.h"
#include "frcfgroot.h"
#include "protocol/frcommandscontroller.h"
#include "settings/frcfgsettings.h"

#include "qtkit/loggermanager.h"
#include "qtsolutions/instancelock.h"

#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

namespace {

class Probe : public RootSingleton<Probe>
{
public:
    Probe()
        : RootSingleton<Probe>(this)
    { }
};

QString translated(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

} // namespace

class TestRoot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstInstanceWinsWhileItLives();
    void rootOwnsItsControllersUnstarted();
    void missingTranslationsLeaveTheTextsAlone();
    void translatorsOfTheRegisteredNames();
    // Last: the application's instance lock remembers what it found.
    void startIsRefusedWhileAnotherInstanceRuns();
    void logIsOwnerOnlyAndQuietUnlessAsked();
};

void TestRoot::firstInstanceWinsWhileItLives()
{
    QVERIFY(!RootSingleton<Probe>::instance());
    auto first = std::make_unique<Probe>();
    QCOMPARE(RootSingleton<Probe>::instance(), first.get());
    {
        Probe second;
        QCOMPARE(RootSingleton<Probe>::instance(), first.get());
    }
    // The second going away leaves the first in place; the first going away leaves none.
    QCOMPARE(RootSingleton<Probe>::instance(), first.get());
    first.reset();
    QVERIFY(!RootSingleton<Probe>::instance());
    Probe third;
    QCOMPARE(RootSingleton<Probe>::instance(), &third);

    FrCfgRoot &root = ventrixtest::root();
    QCOMPARE(RootSingleton<FrCfgRoot>::instance(), &root);
    QVERIFY(root.inherits("QObject"));
    QVERIFY(dynamic_cast<RootSingleton<FrCfgRoot> *>(&root));
}

void TestRoot::rootOwnsItsControllersUnstarted()
{
    FrCfgRoot &root = ventrixtest::root();
    QVERIFY(root.commandsController());
    QVERIFY(!root.commandsController()->parent());
    QVERIFY(!root.commandsController()->isStarted());
    QVERIFY(root.busController());
    QCOMPARE(root.busController()->parent(), &root);
    QVERIFY(!root.busController()->isStarted());
    QCOMPARE(root.busController()->clientName(), QStringLiteral("ventrix"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("ventrix"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("0.0.13"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Holvek"));
}

void TestRoot::missingTranslationsLeaveTheTextsAlone()
{
    ventrixtest::root().setUpLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(QLocale().name(), QStringLiteral("de_DE"));
    QCOMPARE(translated("FrCfgRoot", "Warning"), QStringLiteral("Warning"));
    QCOMPARE(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
}

void TestRoot::translatorsOfTheRegisteredNames()
{
    QString error;
    QVERIFY2(ventrixtest::installBuiltTranslations(&error), qPrintable(error));

    // The locale stored in the configurator's settings.
    QVERIFY(FrCfgSettings().setlocale(QLocale(QLocale::Russian, QLocale::Russia)));
    ventrixtest::root().setUpLocale();
    QCOMPARE(QLocale().name(), QStringLiteral("ru_RU"));
    // The shell's texts and the pages' texts.
    QCOMPARE(translated("FrCfgRoot", "Warning"), QStringLiteral("Внимание"));
    QCOMPARE(translated("ConnectStatusWidget", "disconnected"), QStringLiteral("отключено"));
    QCOMPARE(translated("FrPrinterSettingsPage", "Model"), QStringLiteral("Модель"));
}

void TestRoot::startIsRefusedWhileAnotherInstanceRuns()
{
    // The locale of the configurator's settings has translations, and none is installed
    // yet, as when the program starts.
    QString error;
    QVERIFY2(ventrixtest::installBuiltTranslations(&error), qPrintable(error));
    QVERIFY(FrCfgSettings().setlocale(QLocale(QLocale::Russian, QLocale::Russia)));
    ventrixtest::root().setUpLocale(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(translated("FrCfgRoot", "Warning"), QStringLiteral("Warning"));

    // The codec of the system's locale, which the refused start leaves in place.
    QTextCodec::setCodecForLocale(nullptr);
    QTextCodec *systemCodec = QTextCodec::codecForLocale();
    // Another codec meanwhile, one that keeps the ASCII file names of the lock as they are.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("KOI8-R"));

    // Another instance of this program holds the lock.
    InstanceLock other(QCoreApplication::applicationFilePath());
    QVERIFY(!other.isRunning());

    FrCfgRoot &root = ventrixtest::root();
    QVERIFY(!root.init());
    const PromptRecorder::Prompt box = ventrixtest::prompts().last();
    QCOMPARE(box.icon, QMessageBox::Information);
    QVERIFY(!box.hadParent);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // In the user's language, like everything after it; nothing was started.
    QCOMPARE(box.title, QStringLiteral("Внимание"));
    QCOMPARE(box.text, QStringLiteral("Приложение уже запущено!"));
    QVERIFY(!root.busController()->isStarted());
    QVERIFY(!root.commandsController()->isStarted());
    QCOMPARE(QTextCodec::codecForLocale(), systemCodec);
}

void TestRoot::logIsOwnerOnlyAndQuietUnlessAsked()
{
    // The root has set up the log as the program does, without QT_LOGGING_RULES.
    QVERIFY(qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"));
    QVERIFY(!LoggerManager::isDebugEnabled());
    const QString path = LoggerManager::logFilePath();
    QVERIFY(!path.isEmpty());
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

VENTRIX_TEST_MAIN(TestRoot)
#include "tst_root.moc"
