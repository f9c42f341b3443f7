/*
 * Checks the error log writer Error_Log, the guarded handlers and the exit prompt
 * Error_Log_Anzeigen by reading back the bytes of ERROR.LOG and the message boxes recorded by a
 * StorageFixture built in each test. Records are appended, and the first record of a batch is
 * preceded by a banner of 88 underscores, 88 hashes and a dated line. A batch runs until
 * G().Fehler_geloggt is cleared, either by the test or by the prompt, which asks at most once per
 * batch. Expected bytes are Latin-1 with CRLF line ends, so umlauts appear as single escaped
 * bytes.
 */
#include "StorageFixture.h"

#include "engine/EngineError.h"
#include "storage/ErrorLog.h"

#include <QRegularExpression>
#include <QTest>

class TestErrorLog : public QObject
{
    Q_OBJECT

    static QByteArray record(const QByteArray &label, const QByteArray &source, const QByteArray &number,
                             const QByteArray &text, const QByteArray &caption, const QByteArray &value)
    {
        // Each record is a line of 38 dashes and six label lines whose labels are padded to 24
        // characters, so the values line up in one column, each ending in CRLF.
        return QByteArray(38, '-') + "\r\n" + "Fehler in Sub/Function: " + label + "\r\n"
               + "Fehler-Source:          " + source + "\r\n" + "Fehlernummer:           " + number + "\r\n"
               + "Fehlertext:             " + text + "\r\n" + "Fehlerortung:           " + caption + "\r\n"
               + "Ortungs-Nummer/BetrNr:  " + value + "\r\n";
    }

    // Checks the three banner lines at the start of bytes and returns what follows.
    static QByteArray afterBanner(const QByteArray &bytes)
    {
        // The two fixed banner lines, each followed by CRLF; the dated third line is checked
        // separately below.
        const QByteArray head = QByteArray(88, '_') + "\r\n" + QByteArray(88, '#') + "\r\n";
        if (!bytes.startsWith(head))
            return "no banner";
        const int end = bytes.indexOf("\r\n", head.size());
        const QString line = QString::fromLatin1(bytes.mid(head.size(), end - head.size()));
        // Only the shape of the timestamp is checked, because its digits change from run to run.
        static const QRegularExpression dated(
            QStringLiteral("^\\[Error-Log vom      \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\]$"));
        if (!dated.match(line).hasMatch())
            return "bad date line: " + line.toLatin1();
        // The +2 skips the CRLF of the date line, so the caller gets exactly the records of the
        // batch.
        return bytes.mid(end + 2);
    }

    static void logDiskFull()
    {
        // The prompt expectations below show this code being reported as error 61 with the text
        // "Datenträger voll".
        Error_Log(QStringLiteral("Upd_1_Start"), QStringLiteral("DAO.Database"), engine::err::DiskFull,
                  engine::standardErrorText(engine::err::DiskFull), QStringLiteral("Fehlerortung: "), 3);
    }

    static QString question(const QString &lost)
    {
        // lost is the sentence about records that could not be written; it is empty when every
        // record reached the file.
        return QStringLiteral("Achtung!|36|Update-Fehler!\n") + lost + QStringLiteral("Wollen Sie die Log-Datei ('") +
               G().Verz_Log + QStringLiteral("ERROR.LOG') ansehen?");
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }

    void recordsShareOneBannerPerBatch()
    {
        StorageFixture fx;
        // The first record of a batch sets the flag to 1; this is what keeps the second record
        // from writing another banner.
        Error_Log(QStringLiteral("A_Start"), QStringLiteral("DAO.Workspace"), 3024,
                  engine::standardErrorText(3024), QStringLiteral("Fehlerortung: "), 0);
        QCOMPARE(G().Fehler_geloggt, qint16(1));
        // A null QVariant value produces an empty value field, not a placeholder.
        Error_Log(QStringLiteral("Upd_5_Felder"), QStringLiteral("Dao.Field"), 3163,
                  QStringLiteral("Feld zu klein für Datenmenge, Inhalt wurde gekürzt!"),
                  QStringLiteral("b-ort = Köln"), QVariant());
        const QByteArray expected =
            record("A_Start", "DAO.Workspace", "3024", "Datei nicht gefunden.", "Fehlerortung: ", "0")
            + record("Upd_5_Felder", "Dao.Field", "3163",
                     "Feld zu klein f\xfc" "r Datenmenge, Inhalt wurde gek\xfc" "rzt!", "b-ort = K\xf6" "ln", "");
        // afterBanner strips exactly one banner, so equality proves both records follow a single
        // banner.
        QCOMPARE(afterBanner(fx.logBytes()), expected);

        // Once the flag is cleared (exit prompt, end of an import) a new batch begins.
        G().Fehler_geloggt = 0;
        Error_Log(QStringLiteral("DB_Load"), QStringLiteral("DAO.Workspace"), 3044, engine::standardErrorText(3044),
                  QStringLiteral("Fehlerortung: "), 5);
        const QByteArray all = fx.logBytes();
        QVERIFY(all.startsWith(QByteArray(88, '_')));
        // The search starts past the first banner so it finds the underscore line of the second
        // batch.
        const QByteArray second = all.mid(all.indexOf(QByteArray(88, '_'), 10));
        QCOMPARE(afterBanner(second),
                 record("DB_Load", "DAO.Workspace", "3044", "Ung\xfc" "ltiger Pfad.", "Fehlerortung: ", "5"));
    }

    void existingLogIsNeverTruncatedAndAMissingOneIsNoError()
    {
        StorageFixture fx;
        // An older log is left in place; the new batch is written after its content.
        QVERIFY(fixture::writeFile(G().Verz_Log + QStringLiteral("ERROR.LOG"), "alter Inhalt\r\n"));
        Error_Log(QStringLiteral("A_Start"), QStringLiteral("x"), 5, QStringLiteral("y"), QStringLiteral("z"), 1);
        const QByteArray bytes = fx.logBytes();
        QVERIFY(bytes.startsWith("alter Inhalt\r\n" + QByteArray(88, '_')));
        // Exactly one separator line proves that only the new record was added and nothing was
        // rewritten.
        QCOMPARE(bytes.count(QByteArray(38, '-') + "\r\n"), 1);

        // An unwritable log does not stop the caller.
        G().Fehler_geloggt = 0;
        // The folder does not exist, so the write fails; the call must return normally and create
        // nothing.
        G().Verz_Log = fx.dir.path() + QStringLiteral("/gone/");
        Error_Log(QStringLiteral("A_Start"), QStringLiteral("x"), 5, QStringLiteral("y"), QStringLiteral("z"), 1);
        QVERIFY(!QFile::exists(G().Verz_Log + QStringLiteral("ERROR.LOG")));
    }

    void handlerLogsStandardTextAndCurrentStep()
    {
        StorageFixture fx;
        bool after = false;
        // guarded returns false after a throw, and the rest of the body is skipped, so after stays
        // false.
        const bool ok = guarded(QStringLiteral("DB_Load"), [&] {
            G().Ortungs_Nr = 3;
            throw engine::EngineError(3024, QStringLiteral("DAO.Workspace"), QStringLiteral("own description"));
            after = true;
        });
        QVERIFY(!ok);
        QVERIFY(!after);
        // The standard text for 3024 is logged instead of the exception's own description, and the
        // value is the Ortungs_Nr set just before the throw.
        QCOMPARE(afterBanner(fx.logBytes()),
                 record("DB_Load", "DAO.Workspace", "3024", "Datei nicht gefunden.", "Fehlerortung: ", "3"));

        // A site with its own caption and value, evaluated when the error happens.
        G().Fehler_geloggt = 0;
        // Removing the log makes the next record start a fresh file, so afterBanner sees only that
        // record.
        QFile::remove(G().Verz_Log + QStringLiteral("ERROR.LOG"));
        QString key = QStringLiteral("4711");
        // The value is produced by a lambda called when the error is logged, so it reflects key as
        // changed inside the body: 0815, not 4711.
        const ErrorSite site{QStringLiteral("DB_Load_DATA"), QStringLiteral("BetriebsNummer: "),
                             [&] { return QVariant(key); }};
        guarded(site, [&] {
            key = QStringLiteral("0815");
            throw std::runtime_error("boom");
        });
        // An exception that is not an engine error is logged with source PLOXA_4x_Access, number 5
        // and the standard text of 5.
        QCOMPARE(afterBanner(fx.logBytes()),
                 record("DB_Load_DATA", "PLOXA_4x_Access", "5",
                        "Unzul\xe4ssiger Prozeduraufruf oder ung\xfcltiges Argument", "BetriebsNummer: ", "0815"));
    }

    void exitPrompt_data()
    {
        QTest::addColumn<bool>("logged");
        QTest::addColumn<bool>("logWritable");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("viewerStarted");
        // boxes is the expected number of questions over both prompt calls: 0 or 1.
        QTest::newRow("nothing logged") << false << true << int(platform::vbYes) << 0 << false;
        QTest::newRow("logged, no") << true << true << int(platform::vbNo) << 1 << false;
        QTest::newRow("logged, yes") << true << true << int(platform::vbYes) << 1 << true;
    }

    void exitPrompt()
    {
        QFETCH(bool, logged);
        QFETCH(bool, logWritable);
        QFETCH(int, answer);
        QFETCH(int, boxes);
        QFETCH(bool, viewerStarted);
        StorageFixture fx;
        // Every box is answered with the row's answer, and the viewer hook collects the paths it
        // is given instead of starting a viewer.
        platform::MessageService::setScript([answer](const platform::MessageRecord &) { return answer; });
        QStringList opened;
        platform::setViewerHook([&](const QString &path) { opened << path; });
        if (!logWritable)
            G().Verz_Log = fx.dir.path() + QStringLiteral("/gone/");
        if (logged)
            Error_Log(QStringLiteral("A_Start"), QStringLiteral("x"), 5, QStringLiteral("y"), QStringLiteral("z"), 1);

        // Both closing events of the record window ask; the clerk sees one question.
        Error_Log_Anzeigen();
        // The first call cleared the flag, so this call must not ask again.
        Error_Log_Anzeigen();
        platform::setViewerHook(nullptr);

        // QStringList(n, s) holds n copies of s, here 0 or 1 copies of the question.
        QCOMPARE(fx.boxes(), QStringList(boxes, QStringLiteral("Achtung!|36|Update-Fehler!\nWollen Sie die Log-Datei ('")
                                                    + G().Verz_Log + QStringLiteral("ERROR.LOG') ansehen?")));
        QCOMPARE(opened.size(), viewerStarted ? 1 : 0);
        // Canonical paths are compared because the viewer may receive the path in another
        // spelling.
        if (viewerStarted)
            QCOMPARE(QFileInfo(opened[0]).canonicalFilePath(),
                     QFileInfo(G().Verz_Log + QStringLiteral("ERROR.LOG")).canonicalFilePath());
        QCOMPARE(G().Fehler_geloggt, qint16(0));
    }

    // A log that cannot take a record (its folder gone, its disk full): the job
    // goes on, and the question at the exit or at the end of an import still
    // comes, saying which record is missing from the file.
    void exitPromptStillAsks_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("lost");
        const QString one =
            QStringLiteral("Ein Eintrag konnte nicht in die Log-Datei geschrieben werden (Upd_1_Start, Fehler 61: "
                           "Datenträger voll)!\n");
        // With several lost records the message gives their count and names only the last one,
        // after "zuletzt".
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
        // Either the log folder is removed, or ERROR.LOG becomes a link to /dev/full, which can be
        // opened but fails every write with "no space".
        if (cause == QLatin1String("gone"))
            QVERIFY(QDir(G().Verz_Log).removeRecursively());
        else if (!QFile::link(QStringLiteral("/dev/full"), log))
            QSKIP("no /dev/full");

        for (int i = 0; i < records; ++i)
            logDiskFull();
        // The flag is set even though nothing reached the file, so the prompt still comes.
        QCOMPARE(G().Fehler_geloggt, qint16(1));

        // Both closing events of the record window call the prompt: it asks once.
        Error_Log_Anzeigen();
        Error_Log_Anzeigen();
        QCOMPARE(fx.boxes(), QStringList{question(lost)});
        QCOMPARE(G().Fehler_geloggt, qint16(0));

        // With room again, the next batch opens with its banner, and its
        // question no longer speaks of lost records.
        QFile::remove(log);
        // With the folder recreated and earlier boxes cleared, only the question of the new batch
        // is recorded.
        QDir().mkpath(G().Verz_Log);
        platform::MessageService::clearRecorded();
        logDiskFull();
        // The new batch writes its own banner, because none of the failed batch reached the file.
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
        // This write fails, so neither the banner nor the record is stored.
        logDiskFull();
        QFile::remove(log);
        // With the link gone, the next record writes both the banner that is still owed and
        // itself.
        logDiskFull();
        const QByteArray bytes = fx.logBytes();
        QVERIFY(bytes.startsWith(QByteArray(88, '_') + "\r\n" + QByteArray(88, '#') + "\r\n[Error-Log vom"));
        // One record line and one hash line show that the failed record was not written late and
        // the banner was not written twice.
        QCOMPARE(bytes.count("Fehler in Sub/Function: "), 1);
        QCOMPARE(bytes.count(QByteArray(88, '#')), 1);
    }
};

QTEST_GUILESS_MAIN(TestErrorLog)
#include "tst_errorlog.moc"
