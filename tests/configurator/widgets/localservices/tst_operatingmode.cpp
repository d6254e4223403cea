// The operating-mode box on a profile of its own: the mode read from the services
// manager's queue, the queue templates, and the change of mode with the restart of the
// fake services manager, or with a real svcwarden that runs outside it.

#include "localservicestests.h"

#include "support/fakeservicesmanager.h"
#include "support/fulldiskprofile.h"
#include "support/lockholder.h"
#include "support/markingtranslator.h"
#include "support/promptrecorder.h"
#include "support/ventrixtestroot.h"
#include "support/zunderbusrig.h"

#include "settings/zunderconfig.h"
#include "widgets/localservices/servicesmanagerrestart.h"
#include "widgets/localservices/vemomodewidget.h"

#include "qtsolutions/qtservicecontroller.h"
#include "qtsolutions/servicepresence.h"
#include "qtsolutions/servicetimings.h"

#include <QDir>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QtTest>

#include <memory>
#include <unistd.h>

using State = FakeServicesManager::State;
// The test data tables keep these types in columns, and addColumn and QFETCH take a type only once
// it is declared to Qt's meta-type system. The macro specialises a Qt template, so it has to stand
// outside the anonymous namespace below.
Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(QMessageBox::Icon)
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

namespace {

// The fake manager is registered under this name and QtServiceController asks for the same one, so
// the two must stay equal for isRunning() to describe the fake.
const QString Service = QStringLiteral("svcwarden");
// The upper limit for each wait on the real svcwarden process. The QTRY macros return as soon as
// their condition holds, so a long limit costs time only when a check fails.
constexpr int WaitMs = 20000;
const QString RestartQuestion
        = QStringLiteral("Для применения настроек необходимо перезапустить службу. Перезапустить?");
const QString BaseSuccess = QStringLiteral(
        "Смена режима прошла успешно.\nТеперь Вы будете работать с настоящей кессой лайт.\n"
        "Не забудьте проверить настройки и работоспособность системы");
const QString ServerSuccess = QStringLiteral(
        "Смена режима прошла успешно.\nТеперь Вы будете работать с фискальным сервером.\n"
        "Не забудьте проверить настройки и работоспособность системы");
// Compared whole, so the two blanks between "не" and "так" and the line break count: tidying the
// text here alone makes the rows with a queue that cannot be written fail.
const QString Failure = QStringLiteral(
        "Что-то пошло не  так.\nПопробуйте перед применением настроек остановить сервисы");
// What the services manager's problems must say: what went wrong and when the change
// takes effect.
const QString NotStopped = QStringLiteral("не остановилась");
// This and NotStopped are fragments, looked for inside a longer warning, unlike the success and
// failure texts, which must match to the letter.
const QString NotStarted = QStringLiteral("после её запуска");

// The templates this build writes.
const QString BaseTemplate = QStringLiteral(":/srv/linux_base.queue");
const QString ServerTemplate = QStringLiteral(":/srv/linux_fsrv.queue");

// Asked of a new ZunderConfig on each call and never kept, so no path lingers from before a test
// such as the full-disk one sets up its profile.
QString queuePath()
{
    return ZunderConfig().servicesQueuePath();
}

// A file that cannot be opened gives the same empty array as an empty file. Tests that must tell a
// missing queue from an empty one need an extra check of the file's existence.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A queue of services with these names.
QByteArray queueOf(const QStringList &names)
{
    // Each service carries a name and nothing else, so the queues made here show that the mode can
    // be read without the other keys of a template. No names at all give a queue with an empty
    // "services" array.
    QJsonArray services;
    for (const QString &name : names)
        services.append(QJsonObject {{QStringLiteral("name"), name}});
    return QJsonDocument(QJsonObject {{QStringLiteral("services"), services}}).toJson();
}

// The services that stand beside the core in either mode. None of them may decide the mode, which
// the row "neither core service" checks with this list alone.
const QStringList OtherServices {QStringLiteral("relayd.exe"),    QStringLiteral("tillbase.exe"),
                                 QStringLiteral("slipd.exe"),     QStringLiteral("webgate.exe"),
                                 QStringLiteral("pulsegate.exe"), QStringLiteral("patchwell")};

// The core names go after the six others, while the templates have the core fourth:
// queueWith({"zunder.exe"}) gives seven services with the core last. The mode must therefore not
// depend on the core's place.
QByteArray queueWith(const QStringList &cores)
{
    return queueOf(QStringList(OtherServices) << cores);
}

// Makes the folder first, since a fresh profile may lack it. WriteOnly cuts off the old contents,
// so a second call in the same test replaces the queue whole. The result is false if any step
// fails, and callers check it with QVERIFY.
bool writeQueue(const QByteArray &bytes)
{
    QFile file(queuePath());
    return QDir().mkpath(QFileInfo(queuePath()).absolutePath()) && file.open(QIODevice::WriteOnly)
           && file.write(bytes) == bytes.size();
}

} // namespace

// All rows share one fake manager, one bus and one queue path, so init() puts these back before
// each row. The tests then keep an order: write the queue, set the manager's state, build the box,
// which shows the mode right away, and only then click.
class TestOperatingMode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void queueTemplates_data();
    void queueTemplates();
    void modeIsReadFromTheQueue_data();
    void modeIsReadFromTheQueue();
    void modeChange_data();
    void modeChange();
    void queueOnAFullDiskKeepsTheModeInForce_data();
    void queueOnAFullDiskKeepsTheModeInForce();
    void restartQuestionInTheBoxsOwnWords();
    void modeChangeWithAWardenOutsideTheManager();
    void anotherAccountsLockIsNoWarden();
    void clickThatChangesNothingOnlyRefreshes_data();
    void clickThatChangesNothingOnlyRefreshes();

private:
    static int checkedMode(const VemoModeWidget &box);
    static void release(const VemoModeWidget &box, const char *button);

    // A pointer, so that the fake is created in initTestCase() after the timings are set and not
    // together with the test object.
    std::unique_ptr<FakeServicesManager> m_manager;
    // A switch into the fiscal-server mode shows the fiscal-server group, which reads the
    // fiscal core's settings from the bus.
    ZunderBusRig m_bus;
};

// Runs once, before all tests. The short pause between looks at a stopping service keeps the rows
// with a slow or stuck manager quick; the other timings stay as ServiceTimings sets them up.
void TestOperatingMode::initTestCase()
{
    ServiceTimings serviceTimings;
    serviceTimings.stopPollIntervalMs = 5;
    ServiceTimings::setCurrent(serviceTimings);
    m_manager = std::make_unique<FakeServicesManager>(Service);
    QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
}

// Runs before each data row too, not only before each test function. A default State() is a
// manager without the service installed. The tests compare the whole list of calls, so they count
// on setState() to leave none from the row before.
void TestOperatingMode::init()
{
    m_manager->setState(State());
    ventrixtest::prompts().clear();
    // One row puts a folder in the queue's place, so both kinds are removed. The call that does
    // not fit what is there, or finds nothing, fails without harm, and its result is ignored.
    // rmdir() takes the folder only because it is empty.
    QFile::remove(queuePath());
    QDir().rmdir(queuePath());
}

// Gives 0, 1 or 2 for the checked button, or -1 if the box contradicts itself: no button or
// several checked, or the group's visibility at odds with the mode. With rbFiscSrv checked and the
// group hidden, mode is 2 but groupShown is false, so the result is -1 and no expected mode
// matches it.
int TestOperatingMode::checkedMode(const VemoModeWidget &box)
{
    int mode = -1;
    int checked = 0;
    // The place in this array is the mode number used in the data tables, so the order must not
    // change. The names are the object names of the box's buttons.
    const char *names[] = {"rbInvalid", "rbBase", "rbFiscSrv"};
    for (int i = 0; i < 3; ++i) {
        if (box.findChild<QRadioButton *>(QLatin1String(names[i]))->isChecked()) {
            mode = i;
            ++checked;
        }
    }
    // The box is never shown in these tests, so isVisible() would be false for every child.
    // isHidden() tells whether the group itself has been hidden, whatever its parent does.
    const bool groupShown = !box.findChild<QGroupBox *>(QStringLiteral("gbFsSettings"))->isHidden();
    // The fiscal-server group shows in mode 2 alone.
    return checked == 1 && groupShown == (mode == 2) ? mode : -1;
}

// A real click rather than setChecked(), because a click on a button that is already checked must
// reach the box as well. The box asks and reports within this call, so answers have to be queued
// before it and results can be read straight after.
void TestOperatingMode::release(const VemoModeWidget &box, const char *button)
{
    QTest::mouseClick(box.findChild<QRadioButton *>(QLatin1String(button)), Qt::LeftButton);
}

// The suffix goes on every service but patchwell, which has the same bare name in all four
// templates.
void TestOperatingMode::queueTemplates_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("core");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("Windows, base") << ":/srv/win_base.queue"
                                   << "zunder"
                                   << ".exe";
    QTest::newRow("Windows, fiscal server") << ":/srv/win_fsrv.queue"
                                            << "kovar"
                                            << ".exe";
    QTest::newRow("Linux, base") << ":/srv/linux_base.queue"
                                 << "zunder" << QString();
    QTest::newRow("Linux, fiscal server") << ":/srv/linux_fsrv.queue"
                                          << "kovar" << QString();
}

void TestOperatingMode::queueTemplates()
{
    QFETCH(QString, path);
    QFETCH(QString, core);
    QFETCH(QString, suffix);
    // Order matters here: row i is compared with service i of the template. For "Windows, base"
    // the fourth expected name is "zunder" + ".exe", that is "zunder.exe".
    const QList<QPair<QString, QString>> rows {
            {QStringLiteral("relayd") + suffix, QStringLiteral("Сервис внутренней шины")},
            {QStringLiteral("tillbase") + suffix, QStringLiteral("Сервис связи с сервером")},
            {QStringLiteral("slipd") + suffix, QStringLiteral("Сервис печати")},
            {core + suffix, QStringLiteral("Сервис ядра")},
            {QStringLiteral("webgate") + suffix,
             QStringLiteral("Сервис для внешнего доступа по http")},
            {QStringLiteral("pulsegate") + suffix,
             QStringLiteral("Сервис для внешнего доступа по http")},
            {QStringLiteral("patchwell"), QStringLiteral("Сервис установки обновлений")}};

    QJsonParseError error;
    const QJsonObject queue = QJsonDocument::fromJson(contents(path), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // QJsonObject::keys() is sorted, so the expected lists are alphabetical whatever the order in
    // the template. Comparing all keys also catches one too many.
    QCOMPARE(queue.keys(), (texts({"defaultExePath", "services"})));
    // isNull() is false for a key that is absent, so this asks for an explicit null in the file.
    QVERIFY(queue.value(QStringLiteral("defaultExePath")).isNull());
    const QJsonArray services = queue.value(QStringLiteral("services")).toArray();
    // Checked before the loop, which could otherwise pass over surplus services or compare missing
    // ones as empty objects.
    QCOMPARE(services.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject service = services.at(i).toObject();
        QCOMPARE(service.keys(), (texts({"description", "exePath", "name", "params", "workDir"})));
        QCOMPARE(service.value(QStringLiteral("name")).toString(), rows.at(i).first);
        QCOMPARE(service.value(QStringLiteral("description")).toString(), rows.at(i).second);
        QVERIFY(service.value(QStringLiteral("exePath")).isNull());
        QVERIFY(service.value(QStringLiteral("workDir")).isNull());
        QCOMPARE(service.value(QStringLiteral("params")).toArray(), QJsonArray());
    }
}

// Empty bytes mean that no file is written at all. The rows fix how a name is matched: blanks
// around it are ignored, the beginning decides and case counts. So " zunder.exe" and "zunder-core"
// give 1, while "Zunder.exe" and "my-zunder.exe" give 0. Both cores together are as invalid as
// none.
void TestOperatingMode::modeIsReadFromTheQueue_data()
{
    QTest::addColumn<QByteArray>("queue");
    QTest::addColumn<int>("mode");

    QTest::newRow("no queue") << QByteArray() << 0;
    QTest::newRow("Windows base template") << contents(QStringLiteral(":/srv/win_base.queue")) << 1;
    QTest::newRow("Windows fiscal-server template")
            << contents(QStringLiteral(":/srv/win_fsrv.queue")) << 2;
    QTest::newRow("Linux base template") << contents(BaseTemplate) << 1;
    QTest::newRow("Linux fiscal-server template") << contents(ServerTemplate) << 2;
    QTest::newRow("blank before the name") << queueWith(texts({" zunder.exe"})) << 1;
    QTest::newRow("blanks around kovar") << queueWith(texts({"  kovar.exe "})) << 2;
    QTest::newRow("name that begins with zunder") << queueWith(texts({"zunder-core"})) << 1;
    QTest::newRow("capital letters") << queueWith(texts({"Zunder.exe"})) << 0;
    QTest::newRow("all capitals") << queueWith(texts({"KOVAR.EXE"})) << 0;
    QTest::newRow("zunder not at the start") << queueWith(texts({"my-zunder.exe"})) << 0;
    QTest::newRow("both core services") << queueWith(texts({"zunder.exe", "kovar.exe"})) << 0;
    QTest::newRow("neither core service") << queueWith(texts({})) << 0;
    QTest::newRow("no services") << queueOf({}) << 0;
    QTest::newRow("not a queue") << QByteArray("{\"services\": [") << 0;
}

void TestOperatingMode::modeIsReadFromTheQueue()
{
    QFETCH(QByteArray, queue);
    QFETCH(int, mode);
    if (!queue.isEmpty())
        QVERIFY(writeQueue(queue));

    VemoModeWidget box;
    QCOMPARE(checkedMode(box), mode);
    // Reading never writes a queue.
    QCOMPARE(contents(queuePath()), queue);
    // contents() is empty for a missing file too, so the comparison above would not notice an
    // empty queue created by mere reading.
    QCOMPARE(QFileInfo::exists(queuePath()), !queue.isEmpty());
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QVERIFY(m_manager->calls().isEmpty());
}

// "calls" is the exact order of requests to the manager. "text" is the whole message, except in
// the warning rows, where it is a fragment. An empty "writtenTemplate" leaves the queue's contents
// unchecked, and "modeAfter" is what the box shows once the click is done.
void TestOperatingMode::modeChange_data()
{
    QTest::addColumn<QByteArray>("queue");
    QTest::addColumn<State>("manager");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("writtenTemplate");
    QTest::addColumn<int>("modeAfter");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("runningAfter");

    const QByteArray base = contents(BaseTemplate);
    const QByteArray server = contents(ServerTemplate);
    const State running = State::installedAndRunning();
    const State stopped = State::installedAndStopped();
    const QStringList restarted {QStringLiteral("stop"), QStringLiteral("start")};
    const QStringList started {QStringLiteral("start")};

    QTest::newRow("to the fiscal server, restarted")
            << base << running << QByteArray("rbFiscSrv") << true << QMessageBox::Yes << restarted
            << ServerTemplate << 2 << QMessageBox::Information << ServerSuccess << true;
    QTest::newRow("to the base mode, restarted")
            << server << running << QByteArray("rbBase") << true << QMessageBox::Yes << restarted
            << BaseTemplate << 1 << QMessageBox::Information << BaseSuccess << true;
    // Declining only spares the stop. The start is still requested of the running manager, and the
    // change counts as a success.
    QTest::newRow("restart declined")
            << base << running << QByteArray("rbFiscSrv") << true << QMessageBox::No << started
            << ServerTemplate << 2 << QMessageBox::Information << ServerSuccess << true;
    QTest::newRow("manager stopped before")
            << base << stopped << QByteArray("rbFiscSrv") << false << QMessageBox::NoButton
            << started << ServerTemplate << 2 << QMessageBox::Information << ServerSuccess << true;
    QTest::newRow("manager stops slowly")
            << base << State::installedAndRunning().stopsAfter(4) << QByteArray("rbFiscSrv") << true
            << QMessageBox::Yes << restarted << ServerTemplate << 2 << QMessageBox::Information
            << ServerSuccess << true;
    // A failed stop does not end the switch: the start is requested all the same. The queue is
    // already the new one, so the box shows mode 2, and only the message becomes a warning. The
    // old process is still there, hence running afterwards.
    QTest::newRow("manager does not stop")
            << base << State::installedAndRunning().stopsAfter(-1) << QByteArray("rbFiscSrv")
            << true << QMessageBox::Yes << restarted << ServerTemplate << 2 << QMessageBox::Warning
            << NotStopped << true;
    QTest::newRow("stop refused") << base
                                  << State::installedAndRunning().refusing(QStringLiteral("stop"))
                                  << QByteArray("rbFiscSrv") << true << QMessageBox::Yes
                                  << restarted << ServerTemplate << 2 << QMessageBox::Warning
                                  << NotStopped << true;
    // The one row where a manager that ran before the click is down after it: the stop worked and
    // the start did not. The mode shown is still the new one, since it follows the queue and not
    // the service.
    QTest::newRow("start refused after the stop")
            << server << State::installedAndRunning().refusing(QStringLiteral("start"))
            << QByteArray("rbBase") << true << QMessageBox::Yes << restarted << BaseTemplate << 1
            << QMessageBox::Warning << NotStarted << false;
    QTest::newRow("manager not installed")
            << base << State() << QByteArray("rbFiscSrv") << false << QMessageBox::NoButton
            << started << ServerTemplate << 2 << QMessageBox::Warning << NotStarted << false;
    // Two cores make mode 0, so choosing the base mode is a change even though zunder is already
    // in the queue.
    QTest::newRow("from both core services")
            << queueWith(texts({"zunder.exe", "kovar.exe"})) << stopped << QByteArray("rbBase")
            << false << QMessageBox::NoButton << started << BaseTemplate << 1
            << QMessageBox::Information << BaseSuccess << true;
    QTest::newRow("from no queue")
            << QByteArray() << stopped << QByteArray("rbFiscSrv") << false << QMessageBox::NoButton
            << started << ServerTemplate << 2 << QMessageBox::Information << ServerSuccess << true;
    // A folder in the queue's place: the queue cannot be written.
    QTest::newRow("queue not written")
            << QByteArray("folder") << running << QByteArray("rbBase") << true << QMessageBox::Yes
            << restarted << QString() << 0 << QMessageBox::Critical << Failure << true;
}

void TestOperatingMode::modeChange()
{
    QFETCH(QByteArray, queue);
    QFETCH(State, manager);
    QFETCH(QByteArray, button);
    QFETCH(bool, asked);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, calls);
    QFETCH(QString, writtenTemplate);
    QFETCH(int, modeAfter);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, text);
    QFETCH(bool, runningAfter);
    // "folder" is a marker and not queue text: a directory is made at the queue's own path, so
    // opening it for writing fails. Empty bytes leave the path bare, as init() left it.
    if (queue == "folder")
        QVERIFY(QDir().mkpath(queuePath()));
    else if (!queue.isEmpty())
        QVERIFY(writeQueue(queue));
    m_manager->setState(manager);
    VemoModeWidget box;
    PromptRecorder &prompts = ventrixtest::prompts();
    // Queued before the click, because the question is asked and answered while release() runs.
    if (asked)
        prompts.answerNext(answer);

    release(box, button.constData());
    // The restart question, if there is one, and then the outcome. This count is what lets the
    // checks below take first() as the question and last() as the outcome.
    QCOMPARE(prompts.count(), asked ? 2 : 1);
    if (asked) {
        const PromptRecorder::Prompt question = prompts.prompts().first();
        QCOMPARE(question.icon, QMessageBox::Question);
        QCOMPARE(question.title, QStringLiteral("Конфигурация драйвера"));
        QCOMPARE(question.text, RestartQuestion);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.defaultButton, QMessageBox::NoButton);
    }
    QCOMPARE(m_manager->calls(), calls);
    // Asked through the service library's own controller, so this is the state another program
    // would be told, and not just the fake's record of calls.
    QCOMPARE(QtServiceController(Service).isRunning(), runningAfter);
    if (!writtenTemplate.isEmpty())
        QCOMPARE(contents(queuePath()), contents(writtenTemplate));
    QCOMPARE(checkedMode(box), modeAfter);
    QCOMPARE(prompts.last().title, QStringLiteral("Смена режима работы"));
    QCOMPARE(prompts.last().icon, icon);
    // A problem of the services manager by what it must say, the box's own texts whole.
    if (icon == QMessageBox::Warning)
        QVERIFY2(prompts.last().text.contains(text), qPrintable(prompts.last().text));
    else
        QCOMPARE(prompts.last().text, text);
    QCOMPARE(prompts.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestOperatingMode::queueOnAFullDiskKeepsTheModeInForce_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only disk") << true;
}

void TestOperatingMode::queueOnAFullDiskKeepsTheModeInForce()
{
    QFETCH(bool, readOnly);
    // Declared before the box, so it is destroyed after it and the box never outlives the profile
    // it works on. The queue is written only once this profile exists.
    FullDiskProfile profile;
    const QByteArray base = contents(BaseTemplate);
    QVERIFY(writeQueue(base));
    m_manager->setState(State::installedAndStopped());
    VemoModeWidget box;
    // Only now is the disk spoilt: the old queue had to be written and shown first. Both rows must
    // end alike, whether the write fails for lack of room or is refused outright.
    QVERIFY2(readOnly ? profile.disk().makeReadOnly() : profile.disk().fill(),
             qPrintable(profile.disk().errorString()));

    release(box, "rbFiscSrv");
    // The old queue is whole, so the services manager still runs the mode in force.
    QCOMPARE(contents(queuePath()), base);
    QCOMPARE(checkedMode(box), 1);
    // The start is requested even though the new queue could not be saved. The manager was
    // stopped, so there is no restart question and the failure is the only prompt.
    QCOMPARE(m_manager->calls(), QStringList {QStringLiteral("start")});
    PromptRecorder &prompts = ventrixtest::prompts();
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Critical);
    QCOMPARE(prompts.last().title, QStringLiteral("Смена режима работы"));
    QCOMPARE(prompts.last().text, Failure);
}

void TestOperatingMode::restartQuestionInTheBoxsOwnWords()
{
    QVERIFY(writeQueue(queueWith(texts({"kovar.exe"}))));
    m_manager->setState(State::installedAndRunning());
    VemoModeWidget box;
    // The translator answers for the context VemoModeWidget and marks what it translates with "#".
    // The mark on both title and text below shows that the question is looked up among the box's
    // own texts, not those of a helper class.
    MarkingTranslator translator("VemoModeWidget");
    QCoreApplication::installTranslator(&translator);

    release(box, "rbBase");
    QCoreApplication::removeTranslator(&translator);
    // Only the question matters here, so no answer is queued and the outcome prompt that may
    // follow is left unchecked.
    const PromptRecorder::Prompt question = ventrixtest::prompts().prompts().first();
    QCOMPARE(question.icon, QMessageBox::Question);
    QCOMPARE(question.title, QStringLiteral("#Конфигурация драйвера"));
    QCOMPARE(question.text, QStringLiteral("#") + RestartQuestion);
}

// On the road svcwarden runs as a plain program, which the system's services manager
// neither knows nor could restart. It takes a queue written anew at once, so the switch asks
// nothing, leaves the manager alone and says that the change went through.
void TestOperatingMode::modeChangeWithAWardenOutsideTheManager()
{
    QVERIFY(writeQueue(contents(BaseTemplate)));
    // With the service not installed, a switch that overlooked the running program would request a
    // start, which would show in the calls and bring a warning.
    m_manager->setState(State());
    QProcess warden;
    // Both output streams are read as one, so it does not matter on which of them svcwarden
    // reports.
    warden.setProcessChannelMode(QProcess::MergedChannels);
    warden.start(QStringLiteral(SVCWARDEN_PROGRAM), QStringList());
    QVERIFY2(warden.waitForStarted(), qPrintable(warden.errorString()));
    QByteArray said;
    // readAll() empties the process's buffer, so the output is gathered in "said": a message may
    // come in pieces over several polls, and a failed check can print everything received so far.
    const auto hasSaid = [&warden, &said](const char *text) {
        said += warden.readAll();
        return said.contains(text);
    };
    // Its first look at the queue, and then it announces itself.
    QTRY_VERIFY2_WITH_TIMEOUT(hasSaid("zunder cannot be started: it is not found"),
                              said.constData(), WaitMs);
    // The click must wait for this. Before the presence is held, the box would find no warden and
    // turn to the services manager instead.
    QTRY_VERIFY_WITH_TIMEOUT(ServicePresence::isHeld(ServicesManagerRestart::presenceFolder()),
                             WaitMs);
    VemoModeWidget box;

    release(box, "rbFiscSrv");
    PromptRecorder &prompts = ventrixtest::prompts();
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Information);
    QCOMPARE(prompts.last().text, ServerSuccess);
    QVERIFY(m_manager->calls().isEmpty());
    QCOMPARE(checkedMode(box), 2);
    // And svcwarden has taken the new queue.
    QTRY_VERIFY2_WITH_TIMEOUT(hasSaid("kovar cannot be started: it is not found"), said.constData(),
                              WaitMs);
    // Asks the program to end and waits for it, so its presence is gone before the next test. If a
    // check above leaves the function early, the QProcess destructor kills the program.
    warden.terminate();
    QVERIFY(warden.waitForFinished(WaitMs));
}

// Any account that may read the queue's folder may lock it, as svcwarden announces itself
// there. That is no svcwarden: the switch starts the services manager, as when nothing runs.
void TestOperatingMode::anotherAccountsLockIsNoWarden()
{
    // Only root can take on the account "nobody", so without it the test is skipped rather than
    // failed.
    if (::geteuid() != 0)
        QSKIP("Locking as another account takes root");
    QVERIFY(writeQueue(contents(BaseTemplate)));
    m_manager->setState(State());
    LockHolder lock(ServicesManagerRestart::presenceFolder(), LockHolder::Kind::Record,
                    QStringLiteral("nobody"));
    // Without a lock in force the rest would pass as well, since it expects just what happens when
    // nothing runs, and the test would prove nothing.
    QVERIFY(lock.holds());
    VemoModeWidget box;

    release(box, "rbFiscSrv");
    PromptRecorder &prompts = ventrixtest::prompts();
    QCOMPARE(prompts.count(), 1);
    QCOMPARE(prompts.last().icon, QMessageBox::Warning);
    QVERIFY2(prompts.last().text.contains(NotStarted), qPrintable(prompts.last().text));
    // The same outcome as the row "manager not installed" in modeChange: one start, which fails,
    // while the new queue is in place and the box shows mode 2.
    QCOMPARE(m_manager->calls(), QStringList {QStringLiteral("start")});
    QCOMPARE(checkedMode(box), 2);
}

// The box is built on "shownQueue", and "queueAtClick" replaces it before the click. In the last
// row the box shows base and the fiscal server is clicked, but the file already holds that mode,
// so the choice must be weighed against the file and not against what the box showed.
void TestOperatingMode::clickThatChangesNothingOnlyRefreshes_data()
{
    QTest::addColumn<QByteArray>("shownQueue");
    QTest::addColumn<QByteArray>("queueAtClick");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("modeAfter");

    const QByteArray base = contents(BaseTemplate);
    const QByteArray server = contents(ServerTemplate);
    const QByteArray both = queueWith(texts({"zunder.exe", "kovar.exe"}));
    QTest::newRow("invalid, base in force") << base << base << QByteArray("rbInvalid") << 1;
    QTest::newRow("invalid, fiscal server in force")
            << server << server << QByteArray("rbInvalid") << 2;
    QTest::newRow("invalid, invalid in force") << both << both << QByteArray("rbInvalid") << 0;
    QTest::newRow("base, base in force") << base << base << QByteArray("rbBase") << 1;
    QTest::newRow("fiscal server, in force") << server << server << QByteArray("rbFiscSrv") << 2;
    // Changed elsewhere since the box showed it: the click shows the queue as it is.
    QTest::newRow("invalid, changed meanwhile") << base << server << QByteArray("rbInvalid") << 2;
    QTest::newRow("fiscal server, changed meanwhile")
            << base << server << QByteArray("rbFiscSrv") << 2;
}

void TestOperatingMode::clickThatChangesNothingOnlyRefreshes()
{
    QFETCH(QByteArray, shownQueue);
    QFETCH(QByteArray, queueAtClick);
    QFETCH(QByteArray, button);
    QFETCH(int, modeAfter);
    QVERIFY(writeQueue(shownQueue));
    // A running manager is the strictest case: a switch taken for a change would ask about the
    // restart and request a start, and both are checked below.
    m_manager->setState(State::installedAndRunning());
    VemoModeWidget box;
    QVERIFY(writeQueue(queueAtClick));

    release(box, button.constData());
    QCOMPARE(checkedMode(box), modeAfter);
    QCOMPARE(ventrixtest::prompts().count(), 0);
    QVERIFY(m_manager->calls().isEmpty());
    // Byte for byte, so writing the same mode anew from a template would show wherever the bytes
    // differ, as they do for the queue with both cores.
    QCOMPARE(contents(queuePath()), queueAtClick);
}

// The arguments go on to Qt Test, which is how a single test function can be picked by name. The
// result is the number of failures, which the caller adds up over the classes.
int runOperatingModeTests(int &argc, char **argv)
{
    TestOperatingMode test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_operatingmode.moc"
