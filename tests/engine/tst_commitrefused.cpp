// A COMMIT that SQLite refuses: another program reads the file while the
// rollback journal makes the commit wait for it, until the wait runs out.
// SQLite keeps its transaction open then; the engine must not, or every
// later write is lost when the file closes and the reader stays locked out.
#include "EngineFixture.h"
#include "PlainSqlite.h"

#include "engine/Connection.h"
#include "engine/EngineError.h"

#include <QLocale>
#include <sqlite3.h>

using namespace engine;
using namespace fixture;

class TestCommitRefused : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        QVERIFY(m_dir.isValid());
        // The reader below is waited for this long before the commit gives up.
        setLockWait(200);
    }

    void laterWritesAreStored_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("next transaction") << true;
        QTest::newRow("single write") << false;
    }
    void laterWritesAreStored()
    {
        QFETCH(bool, inTransaction);
        const QString path = copyTemplate(m_dir, QStringLiteral("px_4x_b.mdb"), QStringLiteral("commit.mdb"));
        auto db = Database::open(path);
        db->execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db->execute(QStringLiteral("CREATE TABLE t (v TEXT)"));
        auto rs = db->openRecordset(QStringLiteral("t"));
        addRow(*rs, {{"v", QStringLiteral("vorher")}});

        // Another program in the middle of a read.
        sqlite3 *reader = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &reader, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr), SQLITE_OK);

        db->beginTrans();
        addRow(*rs, {{"v", QStringLiteral("verweigert")}});
        QCOMPARE(errorOf([&db] { db->commitTrans(); }), int(err::FileInUse));
        db->rollback(); // the usual answer to a failed commit
        QCOMPARE(db->connection()->transactionDepth(), 0);

        QCOMPARE(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        // Nothing of the refused transaction holds the file for the others.
        QCOMPARE(sqlite3_exec(reader, "INSERT INTO t (v) VALUES ('fremd')", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(reader);

        const auto write = [&] {
            if (inTransaction)
                db->beginTrans();
            addRow(*rs, {{"v", QStringLiteral("danach")}});
            if (inTransaction)
                db->commitTrans();
        };
        QCOMPARE(errorOf(write), 0);
        rs.reset();
        db->close();
        db.reset();
        releaseFile(path);

        // The file alone, as any SQLite tool reads it.
        QCOMPARE(PlainSqlite(path).rows(QStringLiteral("SELECT v FROM t ORDER BY rowid")),
                 (QStringList{"vorher", "fremd", "danach"}));
    }
};

QTEST_GUILESS_MAIN(TestCommitRefused)
#include "tst_commitrefused.moc"
