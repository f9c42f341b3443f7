// Where committed rows live: in the database file itself, with no journal
// left beside it, also for a file an earlier version left in write-ahead
// mode, and also when another program's reader or a full disk makes a
// commit fail; and what of a transaction and its units stays when SQLite
// refuses a write.

#include "EngineFixture.h"
#include "PlainSqlite.h"
#include "DatabaseHolder.h"

#include "engine/Connection.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QTest>
#include <cstring>

using namespace engine;
using namespace fixture;

namespace {

// A disk with room for files of at most `limit` bytes: the default file
// system of SQLite, whose writes past the limit fail as on a full disk.
struct SizeLimit
{
    static inline sqlite3_vfs *real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_int64 limit = -1; // no limit

    struct File
    {
        sqlite3_file base;
        sqlite3_file *inner;
    };
    static inline sqlite3_io_methods methods{};

    static sqlite3_file *in(sqlite3_file *f) { return reinterpret_cast<File *>(f)->inner; }

    static int open(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
    {
        auto *file = reinterpret_cast<File *>(f);
        file->inner = static_cast<sqlite3_file *>(sqlite3_malloc(real->szOsFile));
        std::memset(file->inner, 0, size_t(real->szOsFile));
        const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
        if (rc != SQLITE_OK || !file->inner->pMethods) {
            sqlite3_free(file->inner);
            file->base.pMethods = nullptr;
            return rc;
        }
        methods = *file->inner->pMethods;
        methods.xClose = [](sqlite3_file *f) {
            const int rc = in(f)->pMethods->xClose(in(f));
            sqlite3_free(in(f));
            return rc;
        };
        methods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return in(f)->pMethods->xRead(in(f), b, n, o); };
        methods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            if (limit >= 0 && o + n > limit) {
                sqlite3_int64 size = 0;
                in(f)->pMethods->xFileSize(in(f), &size);
                if (o + n > size)
                    return SQLITE_FULL;
            }
            return in(f)->pMethods->xWrite(in(f), b, n, o);
        };
        methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 s) { return in(f)->pMethods->xTruncate(in(f), s); };
        methods.xSync = [](sqlite3_file *f, int fl) { return in(f)->pMethods->xSync(in(f), fl); };
        methods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *s) { return in(f)->pMethods->xFileSize(in(f), s); };
        methods.xLock = [](sqlite3_file *f, int l) { return in(f)->pMethods->xLock(in(f), l); };
        methods.xUnlock = [](sqlite3_file *f, int l) { return in(f)->pMethods->xUnlock(in(f), l); };
        methods.xCheckReservedLock = [](sqlite3_file *f, int *r) { return in(f)->pMethods->xCheckReservedLock(in(f), r); };
        methods.xFileControl = [](sqlite3_file *f, int op, void *a) { return in(f)->pMethods->xFileControl(in(f), op, a); };
        methods.xSectorSize = [](sqlite3_file *f) { return in(f)->pMethods->xSectorSize(in(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file *f) { return in(f)->pMethods->xDeviceCharacteristics(in(f)); };
        methods.xShmMap = [](sqlite3_file *f, int p, int s, int e, void volatile **m) {
            return in(f)->pMethods->xShmMap(in(f), p, s, e, m);
        };
        methods.xShmLock = [](sqlite3_file *f, int o, int n, int fl) { return in(f)->pMethods->xShmLock(in(f), o, n, fl); };
        methods.xShmBarrier = [](sqlite3_file *f) { in(f)->pMethods->xShmBarrier(in(f)); };
        methods.xShmUnmap = [](sqlite3_file *f, int d) { return in(f)->pMethods->xShmUnmap(in(f), d); };
        // No memory-mapped pages: every write passes xWrite.
        methods.iVersion = 2;
        file->base.pMethods = &methods;
        return SQLITE_OK;
    }

    static void install()
    {
        if (real)
            return;
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "sizelimit";
        vfs.szOsFile = int(sizeof(File));
        vfs.xOpen = &SizeLimit::open;
        sqlite3_vfs_register(&vfs, 1);
    }
};

QStringList sideFiles(const QString &path)
{
    QStringList found;
    for (const char *side : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(path + QLatin1String(side)))
            found << QString::fromLatin1(side);
    return found;
}

// Only the file itself, as a backup tool that knows nothing of journals takes it.
long businessesInCopyOf(const QString &path)
{
    const QString copy = path + QStringLiteral(".kopie");
    QFile::remove(copy);
    QFile::copy(path, copy);
    const QStringList rows = PlainSqlite(copy).rows(QStringLiteral("SELECT count(*) FROM betrieb"));
    QFile::remove(copy);
    return rows.value(0).toLong();
}

void insertBusinesses(sqlite3 *db, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        sqlite3_exec(db,
                     QStringLiteral("INSERT INTO betrieb ([betr-nr], [betr-hist-nr], [b-eintr-name]) VALUES "
                                    "('%1', '0', '%2')")
                         .arg(i)
                         .arg(QString(40, QLatin1Char('x')))
                         .toUtf8()
                         .constData(),
                     nullptr, nullptr, nullptr);
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_db;
    std::shared_ptr<Recordset> m_rs;

    QStringList stored()
    {
        auto rs = m_db->openRecordset(QStringLiteral("SELECT v FROM t ORDER BY rowid;"));
        return column(*rs, QStringLiteral("v"));
    }

    // Adds rows of filler until the file may grow no more; the error of the refused one.
    EngineError fillTheDisk()
    {
        m_db->execute(QStringLiteral("PRAGMA max_page_count = 1")); // the file keeps its size
        for (int i = 0; i < 100000; ++i) {
            try {
                addRow(*m_rs, {{"v", QString(200, QLatin1Char('x'))}});
            } catch (const EngineError &e) {
                m_db->execute(QStringLiteral("PRAGMA max_page_count = 1000000"));
                return e;
            }
        }
        return EngineError(0, QString());
    }

private slots:
    void initTestCase() { SizeLimit::install(); }
    void cleanup()
    {
        SizeLimit::limit = -1;
        setLockWait(5000);
    }

    void committedRowsStandInTheFileAlone()
    {
        const QString path = copyTemplate(m_dir, QStringLiteral("px_4x_b.mdb"));
        auto db = Database::open(path);
        db->beginTrans();
        auto rs = db->openRecordset(QStringLiteral("betrieb"));
        for (int i = 0; i < 300; ++i)
            addRow(*rs, {{"betr-nr", QString::number(i)}, {"betr-hist-nr", QStringLiteral("0")}});
        db->commitTrans();
        // While the program still has the file open.
        QCOMPARE(sideFiles(path), QStringList());
        QCOMPARE(businessesInCopyOf(path), 300L);
        db->close();
        releaseFile(path);
    }

    // A file that an earlier version left in write-ahead mode, with commits
    // still in its journal: the first opening folds them into the file, or,
    // where the file cannot grow, says the disk is full and keeps the journal.
    void earlierWriteAheadFile_data()
    {
        QTest::addColumn<bool>("room");
        QTest::newRow("room enough") << true;
        QTest::newRow("disk full") << false;
    }
    void earlierWriteAheadFile()
    {
        QFETCH(bool, room);
        const QString writer = copyTemplate(m_dir, QStringLiteral("px_4x_b.mdb"), QStringLiteral("alt.mdb"));
        const QString path = m_dir.filePath(QStringLiteral("px_4x_b.mdb"));
        releaseFile(path);
        for (const QString &f : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            QFile::remove(f);
        {
            // A program killed with its commits in the journal.
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(writer).constData(), &db), SQLITE_OK);
            sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            insertBusinesses(db, 1, 400);
            QCOMPARE(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            QVERIFY(QFile::copy(writer, path));
            QVERIFY(QFile::copy(writer + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
            sqlite3_close(db);
        }
        QCOMPARE(businessesInCopyOf(path), 0L);

        if (!room) {
            SizeLimit::limit = QFileInfo(path).size();
            QCOMPARE(errorOf([&] { Database::open(path); }), err::DiskFull);
            QVERIFY(sideFiles(path).contains(QStringLiteral("-wal")));
            SizeLimit::limit = -1;
        }
        auto db = Database::open(path);
        QCOMPARE(db->openRecordset(QStringLiteral("betrieb"))->recordCount(), 400L);
        QCOMPARE(sideFiles(path), QStringList());
        QCOMPARE(businessesInCopyOf(path), 400L);
        db->close();
        releaseFile(path);
        QCOMPARE(PlainSqlite(path).rows(QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("delete")});
    }

    // A transaction that the full disk refuses goes whole, takes its journal
    // with it and gives the file's room back; what is written after SQLite
    // took it back is never stored on its own, and the next transaction is
    // one of its own again.
    void fullDiskGivesItsRoomBack()
    {
        const QString path = copyTemplate(m_dir, QStringLiteral("px_4x_b.mdb"));
        auto db = Database::open(path);
        const qint64 size = QFileInfo(path).size();
        db->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(size / 4096 + 2));
        auto rs = db->openRecordset(QStringLiteral("betrieb"));
        db->beginTrans();
        const int error = errorOf([&] {
            for (int i = 0; i < 5000; ++i)
                addRow(*rs, {{"betr-nr", QString::number(i)}, {"b-eintr-name", QString(40, QLatin1Char('y'))}});
        });
        QCOMPARE(error, err::DiskFull);
        addRow(*rs, {{"betr-nr", QStringLiteral("danach")}});
        QCOMPARE(errorOf([&] { db->commitTrans(); }), err::DiskFull);
        db->rollback(); // the usual answer to a failed commit
        QCOMPARE(sideFiles(path), QStringList());
        QCOMPARE(QFileInfo(path).size(), size);
        db->beginTrans();
        db->execute(QStringLiteral("INSERT INTO betrieb ([betr-nr], [betr-hist-nr]) VALUES ('1', '0')"));
        db->commitTrans();
        QCOMPARE(businessesInCopyOf(path), 1L);
        db->close();
        releaseFile(path);
    }

    // With a rollback journal, another program's open read transaction
    // keeps a commit from writing: the commit waits for the lock, then fails.
    // SQLite keeps its transaction open then; the engine must take it back,
    // or every later write is lost when the file closes and the reader stays
    // locked out. The next write, in a transaction or alone, is stored.
    void commitWaitsForAReaderThenFails_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("next transaction") << true;
        QTest::newRow("single write") << false;
    }
    void commitWaitsForAReaderThenFails()
    {
        QFETCH(bool, inTransaction);
        const QString path = copyTemplate(m_dir, QStringLiteral("px_4x_b.mdb"));
        setLockWait(300);
        auto db = Database::open(path);
        const auto insert = [&db](const char *nr) {
            db->execute(QStringLiteral("INSERT INTO betrieb ([betr-nr], [betr-hist-nr]) VALUES ('%1', '0')")
                            .arg(QLatin1String(nr)));
        };
        insert("vorher");
        DatabaseHolder reader;
        QCOMPARE(reader.open(path), QStringLiteral("open"));
        QCOMPARE(reader.run(QStringLiteral("BEGIN")), QStringLiteral("ok"));
        QCOMPARE(reader.run(QStringLiteral("SELECT count(*) FROM betrieb")), QStringLiteral("ok"));

        db->beginTrans();
        insert("verweigert");
        QCOMPARE(errorOf([&] { db->commitTrans(); }), err::FileInUse);
        db->rollback(); // the usual answer to a failed commit: nothing left to take back
        QCOMPARE(db->connection()->transactionDepth(), 0);
        QCOMPARE(reader.run(QStringLiteral("COMMIT")), QStringLiteral("ok"));
        // Nothing of the refused transaction holds the file for the others.
        QCOMPARE(reader.run(QStringLiteral("INSERT INTO betrieb ([betr-nr], [betr-hist-nr]) VALUES ('fremd', '0')")),
                 QStringLiteral("ok"));
        reader.close();

        if (inTransaction)
            db->beginTrans();
        insert("danach");
        if (inTransaction)
            db->commitTrans();
        db->close();
        releaseFile(path);
        QCOMPARE(PlainSqlite(path).rows(QStringLiteral("SELECT [betr-nr] FROM betrieb ORDER BY rowid")),
                 (QStringList{QStringLiteral("vorher"), QStringLiteral("fremd"), QStringLiteral("danach")}));
        QCOMPARE(sideFiles(path), QStringList());
    }

    // A unit of data whose write fails on the file (the disk full) takes its
    // whole transaction back; one row refused for its own values (a key
    // twice) leaves the unit its other rows.
    void unitTakenBackOrKept_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("a row refused for its key: the unit keeps the others")
            << false << QStringList{"vorher", "davor", "erste", "dritte"};
        QTest::newRow("the disk full: the unit and its transaction go") << true << QStringList{"vorher"};
    }
    void unitTakenBackOrKept()
    {
        QFETCH(bool, diskFull);
        QFETCH(QStringList, rows);
        const QString path = copyTemplate(m_dir, QStringLiteral("px_4x_b.mdb"), QStringLiteral("t.mdb"));
        m_db = Database::open(path);
        m_db->execute(QStringLiteral("CREATE TABLE t (v TEXT, k TEXT UNIQUE)"));
        m_rs = m_db->openRecordset(QStringLiteral("t"));
        addRow(*m_rs, {{"v", QStringLiteral("vorher")}});
        m_db->beginTrans();
        m_db->beginUnit();
        addRow(*m_rs, {{"v", QStringLiteral("davor")}});
        QCOMPARE(m_db->endUnit(), 0);
        m_db->beginUnit();
        addRow(*m_rs, {{"v", QStringLiteral("erste")}, {"k", QStringLiteral("a")}});
        if (diskFull) {
            const EngineError e = fillTheDisk();
            QCOMPARE(e.number(), int(err::DiskFull));
            QVERIFY(e.spoilsUnit());
        } else {
            try {
                addRow(*m_rs, {{"v", QStringLiteral("zweite")}, {"k", QStringLiteral("a")}});
                QFAIL("duplicate key stored");
            } catch (const EngineError &e) {
                QCOMPARE(e.number(), int(err::DuplicateKey));
                QVERIFY(!e.spoilsUnit());
            }
        }
        m_rs->cancelUpdate();
        addRow(*m_rs, {{"v", QStringLiteral("dritte")}});
        QCOMPARE(m_db->endUnit(), diskFull ? int(err::DiskFull) : 0);
        // A spoilt unit leaves no transaction behind to be committed.
        QCOMPARE(m_db->connection()->transactionDepth(), diskFull ? 0 : 1);
        if (!diskFull)
            m_db->commitTrans();
        QCOMPARE(stored(), rows);
        m_rs.reset();
        m_db->close();
        m_db.reset();
        releaseFile(path);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
