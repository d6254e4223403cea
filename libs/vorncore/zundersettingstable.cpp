/*
 * Holds the cells of a settings table in memory and merges changes to them into a JSON file. The
 * constructor fills in the defaults and then loads the file; a setter normalizes its value, puts
 * it in m_cells and notes the key in m_changed. save() reads the stored content again, lays the
 * noted cells over it and writes the result. The last content read is cached per table and reused
 * while the file's identity stays the same. readStored() and the cache may be used only with the
 * table's fileLock() held.
 */
#include "vorncore/zundersettingstable.h"

#include "qtkit/dircreator.h"
#include "qtkit/durablefile.h"
#include "qtkit/folderownerrights.h"

#include "vorncore/tableschema.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <sys/stat.h>

namespace core {

namespace {

// Guards tablesFolder, which tables in different threads read whenever they build their path.
QMutex pathMutex;
QString tablesFolder;

// What tells one version of a file from another without reading it. A save replaces the
// file by a new one, so that even a change within the clock's resolution shows.
struct FileIdentity
{
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    // The path counts as well, so content cached from one tables folder is not taken for that of
    // another.
    bool operator==(const FileIdentity &other) const
    {
        return path == other.path && device == other.device && inode == other.inode
               && size == other.size && modifiedNs == other.modifiedNs
               && changedNs == other.changedNs;
    }
};

// False with errno set when the file cannot be looked at.
bool identify(const QString &path, FileIdentity &identity)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    identity.path = path;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
    identity.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return true;
}

QJsonValue toJson(const TableField &field, const QVariant &value)
{
    switch (field.type) {
    case TableCellType::Bcd:
    case TableCellType::Binary:
        // A JSON number is a double, which holds every 32-bit unsigned value exactly.
        return double(value.toUInt());
    case TableCellType::Text:
        return value.toString();
    case TableCellType::Bytes:
        // Raw bytes go out as hexadecimal text, since a JSON string holds characters and not
        // bytes: 01 FF becomes "01ff".
        return QString::fromLatin1(value.toByteArray().toHex());
    }
    return QJsonValue();
}

QVariant fromJson(const TableField &field, const QJsonValue &json)
{
    switch (field.type) {
    case TableCellType::Bcd:
    case TableCellType::Binary:
        // The number stays a double here, so that normalize() gets a fraction or an oversized
        // value as it stands in the file, not one already converted to uint.
        return json.isDouble() ? QVariant(json.toDouble()) : QVariant();
    case TableCellType::Text:
        return json.isString() ? QVariant(json.toString()) : QVariant();
    case TableCellType::Bytes:
        return json.isString() ? QVariant(QByteArray::fromHex(json.toString().toLatin1()))
                               : QVariant();
    }
    return QVariant();
}

} // namespace

// One cache slot. Its cells count only while valid is set and identity matches the file now on
// disk.
struct ZunderSettingsTable::StoredCells
{
    bool valid = false;
    FileIdentity identity;
    Cells cells;
};

ZunderSettingsTable::ZunderSettingsTable(int number)
    : m_schema(TableSchema::byNumber(number))
{
    // byNumber() gives null for a number without a table, and the other methods dereference
    // m_schema unchecked, so a derived class must pass a number that has one.
    Q_ASSERT(m_schema);
    // load() leaves the cells alone when it fails, so the defaults have to be in place before it
    // runs.
    m_cells = defaultCells();
    load();
}

ZunderSettingsTable::~ZunderSettingsTable() = default;

void ZunderSettingsTable::setTablesPath(const QString &path)
{
    QMutexLocker lock(&pathMutex);
    tablesFolder = path;
}

QString ZunderSettingsTable::tablesPath()
{
    QMutexLocker lock(&pathMutex);
    return tablesFolder;
}

int ZunderSettingsTable::tableNumber() const
{
    return m_schema->number;
}

int ZunderSettingsTable::rowCount() const
{
    return m_schema->rows;
}

QString ZunderSettingsTable::filePath() const
{
    // An empty result means that no folder is set; load() and save() then return false.
    const QString folder = tablesPath();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(m_schema->fileName);
}

bool ZunderSettingsTable::load()
{
    QMutexLocker lock(&fileLock(tableNumber()));
    // Reading into a local copy leaves the cells and the pending changes as they were on failure.
    // A successful load discards changes that were not saved.
    Cells stored;
    if (!readStored(stored))
        return false;
    m_cells = stored;
    m_changed.clear();
    return true;
}

bool ZunderSettingsTable::save()
{
    const QString path = filePath();
    if (path.isEmpty()) {
        qWarning() << "Device table" << tableNumber() << "not saved: no tables folder set";
        return false;
    }

    bool changed = false;
    {
        // The lock spans reading, merging and writing. Without that, another object of this table
        // could save between the steps and have its cells overwritten.
        QMutexLocker lock(&fileLock(tableNumber()));
        // Held to the end of the block, so that setting a broken file aside and writing the new
        // one happen under it as well as the reading.
        const qtkit::FolderOwnerRights rights(path);
        if (!rights.isHeld()) {
            qWarning().noquote() << "Device table" << tableNumber()
                                 << "is not saved:" << rights.errorString();
            return false;
        }
        Cells stored;
        if (!readStored(stored)) {
            // A file this program may not open is not broken: it keeps what it holds.
            QFile closed(path);
            if (closed.exists() && !closed.open(QIODevice::ReadOnly)) {
                qWarning().noquote() << "Device table" << tableNumber() << "is not saved:" << path
                                     << "cannot be opened:" << closed.errorString();
                return false;
            }
            // Keep the unreadable file for a later look instead of losing it silently.
            const QString kept = path + QStringLiteral(".broken");
            // QFile::rename() does not replace an existing file, so an older kept copy has to go
            // first.
            QFile::remove(kept);
            QFile::rename(path, kept);
            qWarning() << "Device table file" << path << "was unreadable and is kept as" << kept;
            stored = defaultCells();
        }
        // Checked after the renaming above, so a file that was set aside counts as missing and is
        // written anew even if no cell differs.
        const bool exists = QFile::exists(path);
        for (quint32 cell : qAsConst(m_changed)) {
            // Only cells set through this object are merged. If the file now holds 5 where this
            // object still has an old 3 that it never set, the 5 stays.
            if (stored.value(cell) != m_cells.value(cell)) {
                changed = true;
                stored.insert(cell, m_cells.value(cell));
            }
        }
        // A missing file is created even when no cell differs from the defaults; changed stays
        // false then, and contentSaved() is told so.
        if (changed || !exists) {
            // Whatever happened to the file, it is read again next time.
            storedCells(tableNumber()).valid = false;
            if (!writeStored(stored))
                return false;
        }
        // The object also takes over what other objects have saved since it was loaded.
        m_cells = stored;
        m_changed.clear();
    }
    // Called after the block has released the file lock. An override may therefore load or save
    // this table, which would deadlock on the non-recursive mutex inside the block.
    contentSaved(changed);
    return true;
}

bool ZunderSettingsTable::isValidCell(int row, int field) const
{
    return m_schema->isValidCell(row, field);
}

bool ZunderSettingsTable::readValue(int row, int field, QVariant &value) const
{
    if (!isValidCell(row, field))
        return false;
    value = m_cells.value(key(row, field));
    return true;
}

bool ZunderSettingsTable::setValue(int row, int field, const QVariant &value)
{
    return storeNormalized(row, field, value, false);
}

QVariant ZunderSettingsTable::getValue(int row, int field) const
{
    QVariant value;
    // Goes through the virtual readValue(), so that what an override supplies also reaches
    // number() and text().
    readValue(row, field, value);
    return value;
}

uint ZunderSettingsTable::number(int row, int field) const
{
    // A cell that does not exist gives 0 and cannot be told from a stored zero here.
    return getValue(row, field).toUInt();
}

QString ZunderSettingsTable::text(int row, int field) const
{
    return getValue(row, field).toString();
}

bool ZunderSettingsTable::setValueCutting(int row, int field, const QVariant &value)
{
    return storeNormalized(row, field, value, true);
}

void ZunderSettingsTable::clearRow(int row)
{
    // The defaults go in without normalize(), so the schema must give them in the cell's own form.
    // They reach the file with the next save().
    for (const TableField &field : m_schema->fields)
        storeCell(row, field.number, field.defaultValue);
}

// Does nothing by default; a derived class overrides it to act on a finished save.
void ZunderSettingsTable::contentSaved(bool) { }

quint32 ZunderSettingsTable::key(int row, int field)
{
    // The row takes the high 16 bits and the field the low 16: row 2, field 3 gives 0x00020003.
    return quint32(row) << 16 | quint32(field & 0xFFFF);
}

QMutex &ZunderSettingsTable::fileLock(int table)
{
    // The low five bits of the table number choose the slot. storedCells() must choose in the same
    // way, so that each cache slot stays under its own lock.
    static QMutex locks[32];
    return locks[table & 31];
}

ZunderSettingsTable::StoredCells &ZunderSettingsTable::storedCells(int table)
{
    static StoredCells stored[32];
    return stored[table & 31];
}

// Built once per table number. The copies handed out share their data until one of them is
// changed, which keeps making a table object cheap.
ZunderSettingsTable::Cells ZunderSettingsTable::defaultCells() const
{
    // The defaults are the schema's and never change.
    static QMutex mutex;
    static QHash<int, Cells> defaults;
    QMutexLocker lock(&mutex);
    const auto known = defaults.constFind(tableNumber());
    if (known != defaults.constEnd())
        return *known;
    Cells cells;
    for (int row = 1; row <= m_schema->rows; ++row) {
        for (const TableField &field : m_schema->fields)
            cells.insert(key(row, field.number), m_schema->defaultValue(row, field.number));
    }
    defaults.insert(tableNumber(), cells);
    return cells;
}

bool ZunderSettingsTable::readStored(Cells &cells) const
{
    // Starting from the defaults lets a cell that is missing from the file, or unusable there,
    // keep its default.
    cells = defaultCells();
    const QString path = filePath();
    if (path.isEmpty())
        return false;
    FileIdentity identity;
    // A missing file or folder counts as success with the defaults. After any other failure of
    // stat(), readFile() still tries with the rights of the folder's owner, and nothing is cached
    // because there is no identity to compare later.
    if (!identify(path, identity))
        return errno == ENOENT || errno == ENOTDIR || readFile(path, cells);
    StoredCells &stored = storedCells(tableNumber());
    if (stored.valid && stored.identity == identity) {
        cells = stored.cells;
        return true;
    }
    // Cleared before reading, so that a failed read leaves no old content marked as valid.
    stored.valid = false;
    if (!readFile(path, cells))
        return false;
    // The identity was taken before the read. If the file is replaced in between, newer content is
    // kept under the older identity, and the next call sees a difference and reads again.
    stored = {true, identity, cells};
    return true;
}

bool ZunderSettingsTable::readFile(const QString &path, Cells &cells) const
{
    // Only what is read is read with the rights of the folder's owner: a table that is as it
    // was read before is not read again.
    const qtkit::FolderOwnerRights rights(path);
    if (!rights.isHeld()) {
        qWarning().noquote() << "Device table" << tableNumber()
                             << "is not read:" << rights.errorString();
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Device table file" << path << "cannot be read:" << file.errorString();
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Only an object is accepted at the top level. A false result here makes save() set the file
    // aside as broken.
    if (!document.isObject()) {
        qWarning() << "Device table file" << path << "is damaged:" << error.errorString();
        return false;
    }
    // Without a "rows" object the loop has nothing to do, and the read succeeds with the defaults.
    const QJsonObject rows = document.object().value(QStringLiteral("rows")).toObject();
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        // toInt() gives 0 for a key that is no number, and row 0 is refused below because rows
        // count from 1.
        const int rowNumber = row.key().toInt();
        const QJsonObject fields = row.value().toObject();
        for (auto cell = fields.begin(); cell != fields.end(); ++cell) {
            const int fieldNumber = cell.key().toInt();
            // Asks the schema and not the virtual isValidCell(), so the result is the same from
            // the constructor, where overrides are not yet in effect, as from a later load().
            if (!m_schema->isValidCell(rowNumber, fieldNumber))
                continue;
            const TableField &field = *m_schema->field(fieldNumber);
            QVariant value;
            if (field.normalize(fromJson(field, cell.value()), value))
                cells.insert(key(rowNumber, fieldNumber), value);
            else
                qWarning() << "Device table" << tableNumber() << "row" << rowNumber << "field"
                           << fieldNumber << "holds a value it cannot take; the default applies";
        }
    }
    return true;
}

bool ZunderSettingsTable::writeStored(const Cells &cells) const
{
    QJsonObject rows;
    // Walks the schema and not the hash, so the file gets every cell, defaults included, and rows
    // or fields unknown to the schema are not carried over from the old file.
    for (int row = 1; row <= m_schema->rows; ++row) {
        QJsonObject fields;
        for (const TableField &field : m_schema->fields)
            fields.insert(QString::number(field.number),
                          toJson(field, cells.value(key(row, field.number))));
        rows.insert(QString::number(row), fields);
    }
    QJsonObject root;
    root.insert(QStringLiteral("table"), tableNumber());
    root.insert(QStringLiteral("rows"), rows);

    const QString path = filePath();
    // On a first save the tables folder may not exist yet.
    if (!qtkit::DirCreator::checkAndCreate(QFileInfo(path).absolutePath())) {
        qWarning() << "Device table folder for" << path << "cannot be created";
        return false;
    }
    QString error;
    if (!qtkit::DurableFile::write(path, QJsonDocument(root).toJson(QJsonDocument::Indented),
                                   &error)) {
        qWarning().noquote() << "Device table" << tableNumber() << "is not saved; its file keeps"
                             << "what it held:" << error;
        return false;
    }
    return true;
}

bool ZunderSettingsTable::storeNormalized(int row, int field, const QVariant &value, bool cutText)
{
    QVariant normalized;
    const auto longText = cutText ? TableField::LongText::Cut : TableField::LongText::Refuse;
    // The cell check must come first, as field() gives null for an unknown number. An override of
    // isValidCell() must therefore not accept a field that the schema lacks.
    if (!isValidCell(row, field) || !m_schema->field(field)->normalize(value, normalized, longText))
        return false;
    storeCell(row, field, normalized);
    return true;
}

void ZunderSettingsTable::storeCell(int row, int field, const QVariant &value)
{
    const quint32 cell = key(row, field);
    m_cells.insert(cell, value);
    // Noted even when the value is the same as before; save() compares it with the file to decide
    // whether to write.
    m_changed.insert(cell);
}

} // namespace core
