/*
 * Shares one SQLite connection per database file through a process-wide registry of weak pointers
 * keyed by canonical path, and turns SQLite result codes into engine error numbers. Callers get a
 * connection from acquire, nest begin/commit/rollback over a depth counter, and may wrap steps in
 * beginUnit/endUnit so the first failure that touches the file rolls back the whole transaction.
 * Prepared statements are cached per SQL text, and reads registered with addOpenRead are ended
 * before any writing statement runs. Dropping a temporary table waits until no read is open.
 * shutdown releases all of this and removes the registry entry; the free helpers at the end bind
 * QVariants to statements and read columns back.
 */
#include "engine/Connection.h"

#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/SqlFunctions.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QStringEncoder>
#include <map>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Built once and never destroyed: handles kept by other long-lived objects
// may still close their connection while the program's statics go away.
std::map<QString, std::weak_ptr<Connection>> &registry()
{
    static auto *r = new std::map<QString, std::weak_ptr<Connection>>;
    return *r;
}

// Identifies the file itself, so a file replaced under the same path is noticed; a failed stat
// gives 0.
quint64 inodeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // The device number is shifted above the inode bits and XORed in, so equal inodes on different
    // devices give different values.
    return (quint64(st.st_dev) << 40) ^ quint64(st.st_ino);
}

QString keyOf(const QString &path)
{
    // canonicalFilePath is empty for a file that does not exist, so the absolute path serves as
    // the key then.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(path).absoluteFilePath() : canonical;
}

int g_lockWaitMs = 5000;

} // namespace

int lockWait()
{
    return g_lockWaitMs;
}

void setLockWait(int ms)
{
    // Zero or negative values restore the 5000 ms default, e.g. setLockWait(0) leaves lockWait()
    // at 5000.
    g_lockWaitMs = ms > 0 ? ms : 5000;
}

// Only looks up; an expired or closed entry yields an empty pointer but stays in the registry.
std::shared_ptr<Connection> Connection::find(const QString &path)
{
    auto &reg = registry();
    auto it = reg.find(keyOf(path));
    if (it == reg.end())
        return {};
    auto conn = it->second.lock();
    if (!conn || !conn->alive())
        return {};
    return conn;
}

// Sets alreadyOpen to tell the caller whether the returned connection was shared or newly opened;
// throws EngineError if the file cannot be opened or read.
std::shared_ptr<Connection> Connection::acquire(const QString &path, bool &alreadyOpen)
{
    const QString key = keyOf(path);
    const quint64 inode = inodeOf(path);
    auto &reg = registry();
    auto it = reg.find(key);
    if (it != reg.end()) {
        if (auto conn = it->second.lock(); conn && conn->alive()) {
            // Same path but another inode (or a stat that now fails) means a different file, so
            // the old connection is shut down and a new one opened.
            if (conn->m_inode == inode) {
                alreadyOpen = true;
                return conn;
            }
            // The file was replaced behind the connection: never mix the two.
            conn->shutdown();
        }
        reg.erase(key);
    }
    alreadyOpen = false;
    std::shared_ptr<Connection> conn(new Connection);
    conn->m_path = path;
    conn->m_key = key;
    conn->m_inode = inode;
    const QString source = QStringLiteral("DAO.DBEngine");
    // Opened without SQLITE_OPEN_CREATE, so a missing file fails with SQLITE_CANTOPEN, reported as
    // FileNotFound.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &conn->m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, and it has to be closed.
        sqlite3_close(conn->m_db);
        conn->m_db = nullptr;
        throw EngineError(rc == SQLITE_CANTOPEN ? err::FileNotFound : err::CannotOpenFile, source, path);
    }
    registerSqlFunctions(conn->m_db);
    // Tells a duplicate key from a missing required value (3022 / 3314).
    sqlite3_extended_result_codes(conn->m_db, 1);
    // Takes the lock wait current at open time.
    sqlite3_busy_timeout(conn->m_db, lockWait());
    // SQLite reads the file only when first needed; this query makes a locked, damaged or
    // non-database file fail here, while the open can still be refused.
    rc = sqlite3_exec(conn->m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(conn->m_db);
        conn->m_db = nullptr;
        throw EngineError(fileErrorNumber(rc, err::CannotOpenFile), source, path);
    }
    // WAL keeps each commit cheap and a killed program leaves no half-written
    // transaction; the journal is folded back before the file is ever copied.
    sqlite3_exec(conn->m_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_exec(conn->m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(conn->m_db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    // Stored only after every check passed, so a failed open leaves no registry entry behind.
    reg[key] = conn;
    return conn;
}

void Connection::closeAll()
{
    // Strong references are gathered first because each shutdown erases its own entry from the map
    // being iterated.
    std::vector<std::shared_ptr<Connection>> open;
    for (const auto &[key, weak] : registry()) {
        if (auto conn = weak.lock())
            open.push_back(std::move(conn));
    }
    for (const auto &conn : open)
        conn->shutdown();
}

Connection::~Connection()
{
    shutdown();
}

void Connection::shutdown()
{
    // Makes shutdown idempotent: the destructor calls it again after closeAll or a replacement in
    // acquire.
    if (!m_db)
        return;
    // true tells each open read that the connection is closing rather than about to write.
    endOpenReads(true);
    for (sqlite3_stmt *st : std::as_const(m_cache))
        sqlite3_finalize(st);
    m_cache.clear();
    // Bumping the generation marks every statement pointer handed out before as finalized.
    ++m_generation;
    m_columns.clear();
    // Rolls back only when a transaction was started here and SQLite still holds it open.
    if (m_depth > 0 && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_depth = 0;
    m_lost = 0;
    m_unitOpen = false;
    m_unitFailure = 0;
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    auto &reg = registry();
    auto it = reg.find(m_key);
    if (it != reg.end()) {
        auto other = it->second.lock();
        // A newer connection opened for the same key after this one was replaced keeps its entry;
        // only an expired entry or this one is erased.
        if (!other || other.get() == this)
            reg.erase(it);
    }
}

// Throws ObjectClosed instead of returning null, so callers need no null check.
sqlite3 *Connection::db(const QString &source) const
{
    if (!m_db)
        throw EngineError(err::ObjectClosed, source);
    return m_db;
}

int Connection::fileErrorNumber(int rc, int otherwise)
{
    // Masking keeps the primary code of an extended one, e.g. SQLITE_BUSY_SNAPSHOT (517) becomes
    // SQLITE_BUSY (5).
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // The whole file is locked, by another program or during a compaction.
        return err::FileInUse;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return err::UnrecognizedFormat;
    case SQLITE_CANTOPEN:
        return err::CannotOpenFile;
    default:
        return otherwise;
    }
}

namespace {

// Failures of the file or its locks rather than of the statement or its row:
// whatever the unit wrote before cannot be trusted to stand with what it
// still has to write.
bool concernsTheFile(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

} // namespace

// Always throws. Constraint kinds are told apart by extended code, file failures via
// fileErrorNumber, missing tables and columns by the message text, and any other SQLITE_ERROR
// counts as a syntax error; the rest stay ReservedError.
void Connection::raise(int rc, const QString &source, const QString &context)
{
    // Read first, since the message belongs to the latest call on this handle.
    const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
    const int primary = rc & 0xff;
    int number = err::ReservedError;
    if (primary == SQLITE_CONSTRAINT) {
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            number = err::DuplicateKey;
        else if (rc == SQLITE_CONSTRAINT_NOTNULL)
            number = err::NullNotAllowed;
    } else if (primary == SQLITE_FULL) {
        // As the compaction reports a full disk.
        number = err::DiskFull;
    } else if (primary == SQLITE_READONLY) {
        number = err::ReadOnly;
    } else if (const int fileError = fileErrorNumber(rc, 0)) {
        number = fileError;
    } else if (msg.contains(QLatin1String("no such table"))) {
        number = err::TableNotFound;
    } else if (msg.contains(QLatin1String("no such column"))) {
        number = err::TooFewParameters;
    } else if (primary == SQLITE_ERROR) {
        number = err::SyntaxError;
    }
    QString text = msg;
    if (!context.isEmpty())
        text += QStringLiteral(" in: ") + context;
    EngineError error(number, source, text);
    // The m_lost test counts only the failure that ended the transaction just now, not one noticed
    // earlier.
    const bool endedNow = m_lost == 0 && noticeEndedTransaction(number);
    // Only the first qualifying failure of a unit is kept and marked; endUnit later returns that
    // number.
    if (m_unitOpen && m_unitFailure == 0 && (endedNow || concernsTheFile(rc))) {
        m_unitFailure = number;
        error.setSpoilsUnit();
    }
    throw error;
}

// A cached statement is handed out as is, so the caller must reset it after use, as StmtGuard
// does.
sqlite3_stmt *Connection::cached(const QString &sql, const QString &source)
{
    auto it = m_cache.constFind(sql);
    if (it != m_cache.constEnd()) {
        beforeRunning(*it);
        return *it;
    }
    sqlite3_stmt *st = prepare(sql, source);
    // Past 400 entries the whole cache is finalized rather than evicting one statement, and the
    // generation changes so old pointers are known to be gone.
    if (m_cache.size() > 400) {
        for (sqlite3_stmt *old : std::as_const(m_cache))
            sqlite3_finalize(old);
        m_cache.clear();
        ++m_generation;
    }
    m_cache.insert(sql, st);
    return st;
}

sqlite3_stmt *Connection::prepare(const QString &sql, const QString &source)
{
    sqlite3 *d = db(source);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    // Passing the byte length spares SQLite a scan for the terminator.
    const int rc = sqlite3_prepare_v2(d, utf8.constData(), int(utf8.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        // On failure st is normally null, which sqlite3_finalize accepts.
        sqlite3_finalize(st);
        raise(rc, source, sql);
    }
    beforeRunning(st);
    return st;
}

void Connection::exec(const QString &sql, const QString &source)
{
    // Checks the connection is open before ending reads, so a closed connection throws without
    // disturbing them.
    db(source);
    endOpenReads(false);
    execTemporary(sql, source);
}

void Connection::addOpenRead(const void *owner, std::function<void(bool)> finish)
{
    m_openReads.emplace_back(owner, std::move(finish));
}

void Connection::removeOpenRead(const void *owner)
{
    // Removes every entry of that owner; once none is left, deferred table drops run.
    std::erase_if(m_openReads, [owner](const auto &r) { return r.first == owner; });
    if (m_openReads.empty())
        runPendingDrops();
}

// Unlike exec, leaves open reads running.
void Connection::execTemporary(const QString &sql, const QString &source)
{
    sqlite3 *d = db(source);
    char *errmsg = nullptr;
    const int rc = sqlite3_exec(d, sql.toUtf8().constData(), nullptr, nullptr, &errmsg);
    sqlite3_free(errmsg);
    if (rc != SQLITE_OK)
        raise(rc, source, sql);
}

void Connection::dropTemporary(const QString &table, const QString &source)
{
    // Dropping a table while a statement still reads it could fail, so the name is queued for
    // runPendingDrops.
    if (!m_openReads.empty()) {
        m_pendingDrops << table;
        return;
    }
    exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table), source);
}

void Connection::runPendingDrops()
{
    // Only tables of sets already gone: a failure leaves a table in memory
    // until the connection closes, nothing else.
    const QStringList drops = std::exchange(m_pendingDrops, {});
    // Runs directly on m_db: raising an error here would reach a caller whose own read just ended.
    for (const QString &table : drops)
        sqlite3_exec(m_db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(table).toUtf8().constData(), nullptr, nullptr,
                     nullptr);
}

void Connection::beforeRunning(sqlite3_stmt *st)
{
    // Read-only statements may run beside open reads; any statement that may write ends them
    // first.
    if (!m_openReads.empty() && !sqlite3_stmt_readonly(st))
        endOpenReads(false);
}

void Connection::endOpenReads(bool closing)
{
    // Each one removes itself when it ends; removing it again is harmless.
    while (!m_openReads.empty()) {
        // Copied before the call because finish may erase the entry and invalidate the reference.
        const auto finish = m_openReads.front().second;
        const void *owner = m_openReads.front().first;
        finish(closing);
        removeOpenRead(owner);
    }
}

void Connection::begin(const QString &source)
{
    // Only the outermost begin starts an SQLite transaction; inner ones just deepen the count.
    if (m_depth == 0) {
        exec(QStringLiteral("BEGIN"), source);
        // A new transaction clears the mark a failed commit left for rollback.
        m_failedCommit = false;
    }
    ++m_depth;
}

void Connection::commit(const QString &source)
{
    // A commit without a matching begin is refused with this error number.
    if (m_depth == 0)
        throw EngineError(3034, source, QStringLiteral("Kein BeginTrans"));
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    db(source);
    // Also one ended by a step whose failure nobody reported.
    noticeEndedTransaction(err::ReservedError);
    if (const int lost = m_lost) {
        rollback(source);
        // Marks the commit as failed so the caller's rollback that usually follows returns
        // quietly.
        m_failedCommit = true;
        throw EngineError(lost, source, QStringLiteral("Die Transaktion wurde von der Datenbank zurückgenommen"));
    }
    try {
        exec(QStringLiteral("COMMIT"), source);
    } catch (const EngineError &) {
        // A failed COMMIT ends the transaction state here; SQLite may still hold it open, hence
        // the ROLLBACK below.
        m_depth = 0;
        m_lost = 0;
        m_unitOpen = false;
        m_unitFailure = 0;
        m_failedCommit = true;
        if (m_db && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_depth = 0;
}

void Connection::rollback(const QString &source)
{
    // The usual answer to a failed commit finds nothing left to take back.
    if (m_depth == 0 && std::exchange(m_failedCommit, false))
        return;
    if (m_depth == 0)
        throw EngineError(3034, source, QStringLiteral("Kein BeginTrans"));
    // State is reset before the ROLLBACK, so nothing stays counted as open even if it throws.
    m_depth = 0;
    m_lost = 0;
    m_unitOpen = false;
    m_unitFailure = 0;
    if (sqlite3_get_autocommit(db(source)))
        return; // SQLite ended it already
    exec(QStringLiteral("ROLLBACK"), source);
}

// Returns true when the transaction has been lost, storing number in m_lost the first time it
// finds SQLite back in autocommit while m_depth says a transaction is open.
bool Connection::noticeEndedTransaction(int number)
{
    // A loss already recorded keeps its first number.
    if (m_lost != 0)
        return true;
    if (!m_db || m_depth == 0 || !sqlite3_get_autocommit(m_db))
        return false;
    // Going on would store every later statement on its own. The new
    // transaction only keeps them together until the commit refuses them.
    m_lost = number;
    // A failure of this BEGIN is ignored; m_lost already makes the next commit refuse.
    sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
    return true;
}

// Units exist only inside a transaction.
void Connection::beginUnit(const QString &source)
{
    if (m_depth == 0)
        throw EngineError(3034, source, QStringLiteral("Kein BeginTrans"));
    m_unitOpen = true;
    // A transaction already ended spoils the unit before its first step.
    m_unitFailure = noticeEndedTransaction(err::ReservedError) ? m_lost : 0;
}

// Returns 0 when the unit succeeded or none was open; otherwise the error number of the failure,
// after rolling back the whole transaction.
int Connection::endUnit(const QString &source)
{
    if (!m_unitOpen)
        return 0;
    m_unitOpen = false;
    int failure = std::exchange(m_unitFailure, 0);
    // A transaction ended by a step whose error nobody raised also spoils the unit.
    if (failure == 0 && noticeEndedTransaction(err::ReservedError))
        failure = m_lost;
    if (failure == 0)
        return 0;
    // The whole transaction goes: a savepoint per unit would keep the units
    // before it, but would copy every page each unit touches.
    m_depth = 0;
    m_lost = 0;
    if (!sqlite3_get_autocommit(db(source)))
        exec(QStringLiteral("ROLLBACK"), source);
    return failure;
}

// Matches names without regard to case and returns the stored spelling, e.g. "orders" finds a
// table created as "Orders"; an empty QString when nothing matches.
QString Connection::tableName(const QString &name)
{
    sqlite3_stmt *st = cached(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ? COLLATE NOCASE"),
        QStringLiteral("DAO.Database"));
    // Resets the cached statement on return so the next call can bind it again.
    StmtGuard g(st);
    bindValue(st, 1, name);
    if (sqlite3_step(st) == SQLITE_ROW)
        return columnValue(st, 0).toString();
    return {};
}

const std::vector<ColumnInfo> &Connection::columns(const QString &table)
{
    auto it = m_columns.find(table);
    if (it != m_columns.end())
        return *it;
    std::vector<ColumnInfo> cols;
    // Prepared outside the cache because the SQL differs for each table.
    sqlite3_stmt *st = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table)), QStringLiteral("DAO.Database"));
    while (sqlite3_step(st) == SQLITE_ROW) {
        ColumnInfo c;
        c.name = columnValue(st, 1).toString();
        c.declType = columnValue(st, 2).toString();
        QVariant dflt = columnValue(st, 4);
        if (dflt.isValid()) {
            QString d = dflt.toString();
            // A quoted default loses its quotes and undoubled quotes, e.g. 'it''s' becomes it's;
            // NULL becomes an invalid QVariant and anything else goes through toLongLong, e.g. 42
            // becomes 42.
            if (d.startsWith(QLatin1Char('\'')) && d.endsWith(QLatin1Char('\'')) && d.size() >= 2)
                dflt = d.mid(1, d.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
            else if (d.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                dflt = QVariant();
            else
                dflt = d.toLongLong();
        }
        c.defaultValue = dflt;
        cols.push_back(c);
    }
    sqlite3_finalize(st);
    return *m_columns.insert(table, cols);
}

// Reset on scope exit makes the statement reusable; bindings are cleared only when the guard was
// asked to.
StmtGuard::~StmtGuard()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        if (m_clear)
            sqlite3_clear_bindings(m_stmt);
    }
}

// Doubles inner quotes and wraps the name, e.g. a"b becomes "a""b".
QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

namespace {

// Text as UTF-8 through one buffer kept for the next value: every value an
// import stores passes here, and SQLite copies it anyway.
void bindText(sqlite3_stmt *st, int index, QStringView text)
{
    static thread_local QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    static thread_local std::vector<char> buffer;
    // Sized for the worst case plus one byte; only the encoded length is passed to SQLite.
    buffer.resize(size_t(encoder.requiredSpace(text.size())) + 1);
    const char *end = encoder.appendToBuffer(buffer.data(), text);
    sqlite3_bind_text(st, index, buffer.data(), int(end - buffer.data()), SQLITE_TRANSIENT);
}

} // namespace

// Invalid and null variants both bind SQL NULL; types without a case below bind their toString
// text.
void bindValue(sqlite3_stmt *st, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        // True is stored as -1, false as 0, and reads back through columnValue as those integers.
        sqlite3_bind_int(st, index, value.toBool() ? -1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        sqlite3_bind_int64(st, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(st, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString:
        // Reads the QString held by the variant directly instead of making a copy through
        // toString.
        bindText(st, index, *static_cast<const QString *>(value.constData()));
        break;
    default:
        bindText(st, index, value.toString());
        break;
    }
}

// Integers come back as qlonglong whatever type was bound, and NULL as an invalid QVariant.
QVariant columnValue(sqlite3_stmt *st, int col)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, col);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, col)), sqlite3_column_bytes(st, col));
    default: {
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
        const int n = sqlite3_column_bytes(st, col);
        QString s = QString::fromUtf8(p, n);
        // Empty text is returned as an empty, non-null string so it stays distinct from SQL NULL.
        if (s.isNull())
            s = QLatin1String("");
        return s;
    }
    }
}

} // namespace engine
