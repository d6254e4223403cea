/*
 * Calls com0com's setup library through function pointers resolved at run time and turns its text
 * answers into lists and a map of pairs. The constructor loads the library once; a missing export
 * leaves its pointer null, and the methods test the pointer before calling it. Both installPair()
 * and removePairs() start from getPairs(), which parses the lines of getPreparedDevices().
 */
#include "com0comcontroller.h"

#include "com0com/com0comsetup.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>
#include <QRegularExpression>
#include <QSet>

#include <type_traits>

namespace {

const char BusyNamesPattern[] = "COM*";
const QString PortParameter = QStringLiteral("PortName=");
// Side A is sought among COM1 to COM14, which with the offset below gives COM21 to COM34 for side
// B.
constexpr int FirstPortA = 1;
constexpr int LastPortA = 14;
// Side B of a pair is numbered this much above side A.
constexpr int PortBOffset = 20;

QString comName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

} // namespace

Com0ComController::Com0ComController()
    : Com0ComController(QCoreApplication::applicationDirPath())
{ }

Com0ComController::Com0ComController(const QString &programDir)
    : m_programDir(programDir)
{
    // The casts of resolve() results below are not checked by the compiler. These lines compare
    // the pointer types with the declarations in com0comsetup.h, so a changed signature stops the
    // build instead of corrupting a call.
    static_assert(std::is_same<ShowBusyNamesEntry, decltype(&ShowBusyNames)>::value);
    static_assert(std::is_same<ListPreparedDevicesEntry, decltype(&ListPreparedDevices)>::value);
    static_assert(std::is_same<InstallPortsEntry, decltype(&InstallPorts)>::value);
    static_assert(std::is_same<RemoveEntry, decltype(&Remove)>::value);
    static_assert(std::is_same<InstallDriverEntry, decltype(&InstallDriver)>::value);

    m_library = std::make_unique<QLibrary>(
            QDir::toNativeSeparators(programDir + QStringLiteral("/com0com/setup.dll")));
    if (!m_library->load()) {
        qWarning().noquote() << m_library->errorString();
        // Without the library all entry pointers stay null, so the listing methods return empty
        // lists and installPair() returns false.
        m_library.reset();
        return;
    }
    m_showBusyNames = reinterpret_cast<ShowBusyNamesEntry>(m_library->resolve("ShowBusyNames"));
    m_listPreparedDevices
            = reinterpret_cast<ListPreparedDevicesEntry>(m_library->resolve("ListPreparedDevices"));
    m_installPorts = reinterpret_cast<InstallPortsEntry>(m_library->resolve("InstallPorts"));
    m_remove = reinterpret_cast<RemoveEntry>(m_library->resolve("Remove"));
    m_installDriver = reinterpret_cast<InstallDriverEntry>(m_library->resolve("InstallDriver"));
}

Com0ComController::~Com0ComController()
{
    // Destroying a QLibrary does not unload it, hence the explicit call. The entry pointers are
    // invalid from here on.
    if (m_library)
        m_library->unload();
}

// InstallDriver is left out of the test because installPair() can do without it.
bool Com0ComController::isLoaded() const
{
    return m_library && m_library->isLoaded() && m_showBusyNames && m_listPreparedDevices
           && m_installPorts && m_remove;
}

QStringList Com0ComController::getPreparedDevices() const
{
    if (!m_listPreparedDevices)
        return {};
    // The library is not told the buffer's length, so the size must be the constant that both
    // sides share.
    QByteArray buffer(Com0ComDevicesSize, '\0');
    if (!m_listPreparedDevices(buffer.data()) || buffer.at(0) == '\0')
        return {};
    const int end = buffer.indexOf('\0');
    if (end >= 0)
        buffer.truncate(end);
    // A newline after the last line yields an empty last element: two sides give three elements.
    // The pattern in getPairs() skips it.
    return QString::fromLatin1(buffer).split(QLatin1Char('\n'), Qt::KeepEmptyParts,
                                             Qt::CaseSensitive);
}

QStringList Com0ComController::getBysyPorts() const
{
    if (!m_showBusyNames)
        return {};
    QByteArray buffer(Com0ComBusyNamesSize, '\0');
    if (!m_showBusyNames(BusyNamesPattern, buffer.data()))
        return {};
    // The names arrive separated by zero bytes: "COM1", zero, "COM5", zero becomes "COM1 COM5"
    // after trimming. When no port is busy the result is a list of one empty name, which equals no
    // candidate in installPair().
    buffer.replace('\0', ' ');
    buffer = buffer.trimmed();
    const QString text = QString::fromLatin1(buffer);
    qWarning() << buffer << text;
    const QStringList names = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    qWarning() << names;
    return names;
}

Com0ComController::Pairs Com0ComController::getPairs() const
{
    // For "CNCA0:PortName=COM1" group 1 is "CNCA0" and group 3 is "PortName=COM1". Pair numbers
    // have at most two digits and port numbers at most three.
    static const QRegularExpression sideLine(
            QStringLiteral("^(CNC[A,B]\\d{1,2})(\\:)(\\w*\\=COM\\d{1,3})(.*)$"));
    const QStringList lines = getPreparedDevices();
    Pairs pairs;
    // One line alone describes no pair.
    if (lines.size() < 2)
        return pairs;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = sideLine.match(line);
        if (!match.hasMatch())
            continue;
        const QString device = match.captured(1).trimmed();
        // The digits start after the four letters, so "CNCB12" gives 12, and the letter at index 3
        // gives the side.
        const int number = device.midRef(4).toInt();
        const QChar side = device.at(3);
        const QString port = match.captured(3).trimmed().split(QLatin1Char('=')).value(1);
        // The first line of a pair creates the entry and the other fills it in, so the order of
        // the lines does not matter.
        QPair<QString, QString> &pair = pairs[number];
        if (side == QLatin1Char('A'))
            pair.first = port;
        else
            pair.second = port;
    }
    return pairs;
}

// An existing pair counts as success, whatever its ports are.
bool Com0ComController::installPair()
{
    qWarning() << "1";
    if (!getPairs().isEmpty())
        return true;
    qWarning() << "NO PAIRS";
    const QStringList busyList = getBysyPorts();
    const QSet<QString> busy(busyList.cbegin(), busyList.cend());
    qWarning() << busyList;

    QString portA;
    QString portB;
    // Each side takes its first free name independently, so the two need not be 20 apart: with
    // COM1 and COM22 busy, the first round picks COM21 for side B and the second COM2 for side A.
    for (int i = FirstPortA; i <= LastPortA && (portA.isEmpty() || portB.isEmpty()); ++i) {
        const QString candidateA = comName(i);
        const QString candidateB = comName(i + PortBOffset);
        qWarning() << candidateA << candidateB;
        if (portA.isEmpty() && !busy.contains(candidateA))
            portA = candidateA;
        if (portB.isEmpty() && !busy.contains(candidateB))
            portB = candidateB;
    }
    if (portA.isEmpty() || portB.isEmpty() || !m_installPorts)
        return false;

    const QString parametersA = PortParameter + portA;
    const QString parametersB = PortParameter + portB;
    // Kept in a variable because both library calls below use its bytes; the converted parameters
    // need to last only for the one call.
    const QByteArray inf = infPath().toUtf8();
    qWarning() << inf << parametersA << parametersB;
    if (!m_installPorts(inf.constData(), parametersA.toUtf8().constData(),
                        parametersB.toUtf8().constData(), 1))
        return false;
    // The ports are there; only the driver's update is missing, which some builds of the
    // library do not offer.
    if (!m_installDriver) {
        qWarning() << "The setup library has no InstallDriver: the driver is left as it is";
        return true;
    }
    return m_installDriver(inf.constData());
}

// Works on the map read at the start, in ascending order. No pairs means success; after a failure
// the pairs already removed stay removed.
bool Com0ComController::removePairs()
{
    const Pairs pairs = getPairs();
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) {
        if (!m_remove || !m_remove(it.key()))
            return false;
    }
    return true;
}

QString Com0ComController::infPath() const
{
    return QDir::toNativeSeparators(m_programDir + QStringLiteral("/com0com/com0com.inf"));
}
