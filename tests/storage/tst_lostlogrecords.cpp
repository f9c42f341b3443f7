// A log that cannot take a record (its folder gone, its disk full): the job
// goes on, and the question at the exit or at the end of an import still
// comes, saying which record is missing from the file.

#include "StorageFixture.h"

#include "engine/EngineError.h"
#include "storage/ErrorLog.h"

#include <QTest>

class TestLostLogRecords : public QObject
{
    Q_OBJECT

    static void logDiskFull()
    {
        Error_Log(QStringLiteral("Upd_1_Start"), QStringLiteral("DAO.Database"), engine::err::DiskFull,
                  engine::standardErrorText(engine::err::DiskFull), QStringLiteral("Fehlerortung: "), 3);
    }

    static QString question(const QString &lost)
    {
        return QStringLiteral("Achtung!|36|Update-Fehler!\n") + lost + QStringLiteral("Wollen Sie die Log-Datei ('") +
               G().Verz_Log + QStringLiteral("ERROR.LOG') ansehen?");
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }

    void exitPromptStillAsks_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("lost");
        const QString one =
            QStringLiteral("Ein Eintrag konnte nicht in die Log-Datei geschrieben werden (Upd_1_Start, Fehler 61: "
                           "Datenträger voll)!\n");
        const QString three = QStringLiteral("3 Einträge konnten nicht in die Log-Datei geschrieben werden (zuletzt "
                                             "Upd_1_Start, Fehler 61: Datenträger voll)!\n");
        QTest::newRow("log folder gone") << "gone" << 1 << one;
        QTest::newRow("disk full") << "full" << 1 << one;
        QTest::newRow("disk full, three records") << "full" << 3 << three;
    }
    void exitPromptStillAsks()
    {
        QFETCH(QString, cause);
        QFETCH(int, records);
        QFETCH(QString, lost);
        StorageFixture fx;
        const QString log = G().Verz_Log + QStringLiteral("ERROR.LOG");
        if (cause == QLatin1String("gone"))
            QVERIFY(QDir(G().Verz_Log).removeRecursively());
        else if (!QFile::link(QStringLiteral("/dev/full"), log))
            QSKIP("no /dev/full");

        for (int i = 0; i < records; ++i)
            logDiskFull();
        QCOMPARE(G().Fehler_geloggt, qint16(1));

        // Both closing events of the record window call the prompt: it asks once.
        Error_Log_Anzeigen();
        Error_Log_Anzeigen();
        QCOMPARE(fx.boxes(), QStringList{question(lost)});
        QCOMPARE(G().Fehler_geloggt, qint16(0));

        // With room again, the next batch opens with its banner, and its
        // question no longer speaks of lost records.
        QFile::remove(log);
        QDir().mkpath(G().Verz_Log);
        platform::MessageService::clearRecorded();
        logDiskFull();
        QVERIFY(fx.logBytes().startsWith(QByteArray(88, '_') + "\r\n"));
        Error_Log_Anzeigen();
        QCOMPARE(fx.boxes(), QStringList{question(QString())});
    }

    // The banner that could not be written opens the first record that can.
    void bannerFollowsTheFirstWrittenRecord()
    {
        StorageFixture fx;
        const QString log = G().Verz_Log + QStringLiteral("ERROR.LOG");
        if (!QFile::link(QStringLiteral("/dev/full"), log))
            QSKIP("no /dev/full");
        logDiskFull();
        QFile::remove(log);
        logDiskFull();
        const QByteArray bytes = fx.logBytes();
        QVERIFY(bytes.startsWith(QByteArray(88, '_') + "\r\n" + QByteArray(88, '#') + "\r\n[Error-Log vom"));
        QCOMPARE(bytes.count("Fehler in Sub/Function: "), 1);
        QCOMPARE(bytes.count(QByteArray(88, '#')), 1);
    }
};

QTEST_GUILESS_MAIN(TestLostLogRecords)
#include "tst_lostlogrecords.moc"
