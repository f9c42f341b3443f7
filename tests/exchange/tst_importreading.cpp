// Reading the transfer file: a file of garbage without a business ends with
// "keine Gewerbedaten" and changes nothing; a file that cannot be read on
// part-way keeps every business already handled. Where piece borders fall
// is tried in tst_blockcutter (the cutting) and tst_importdriver (the rows).

#include "../engine/PlainSqlite.h"
#include "ImportFixture.h"

#include <QFileInfo>
#include <QLocale>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Businesses 1000, 1001, ... named by tag, which their address and their
// person carry too; each with a remark of filler characters.
QStringList named(int count, const QString &tag, int filler)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString nr = QString::number(1000 + i);
        QStringList body{element("b-eintr-name", tag), element("b-bemerkung", QString(filler, QLatin1Char('x')))};
        body << item("adressen", item("adresse art=\"1\"", {element("b-adr-art", "1"), element("b-ort", tag)}))
             << item("personen", item("person", {element("p-funktion", "1"), element("pers-nr", "P" + nr),
                                                 element("p-art", "NP"), element("fam-name", tag)}));
        out << business(nr, "0", body);
    }
    return out;
}

// Per business of named(), as any other program reads the file: its number
// and its tag when its row, its address and its person all carry that one
// tag, otherwise all it holds.
QStringList states()
{
    QStringList out;
    const QStringList rows = fixture::PlainSqlite(G().Datei_DB_Daten)
                                 .rows("SELECT b.[betr-nr], [b-eintr-name], [b-ort], [fam-name] FROM betrieb b "
                                       "JOIN betrieb_adresse a ON a.[betr-nr] = b.[betr-nr] "
                                       "JOIN beziehung_betrieb_person z ON z.[bez-betr-nr] = b.[betr-nr] "
                                       "JOIN person p ON p.[pers-nr] = z.[bez-pers-nr] ORDER BY b.[betr-nr]");
    for (const QString &row : rows) {
        const QStringList c = row.split('|');
        const bool whole = c.size() == 4 && c[2] == c[1] && c[3] == c[1];
        out << c.value(0) + ':' + (whole ? c[1] : c.mid(1).join('|'));
    }
    return out;
}

QStringList expectedStates(int count, int replaced)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(1000 + i) + (i < replaced ? ":Neu" : ":Alt");
    return out;
}

// The text as the export writes it, CR LF, in the file's code page.
QByteArray bytesOf(const QString &text)
{
    QString t = text;
    return platform::toCp1252(t.replace(QLatin1Char('\n'), QLatin1String("\r\n")));
}

// The descriptor this process reads the file through.
int descriptorOf(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) == target)
            return fd.toInt();
    }
    return -1;
}

} // namespace

class TestImportReading : public QObject
{
    Q_OBJECT
    ImportFixture fx;

    QString writeBytes(const QByteArray &bytes) const
    {
        QFile f(fx.dat(QStringLiteral("lesen.rml")));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return f.fileName();
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // Read through piece by piece, with its compactions, and nothing stored changes.
    void fileWithoutBusinesses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const qsizetype size = 3 << 20;
        QTest::newRow("NUL bytes") << QByteArray(size, '\0');
        TransferText header;
        header.businesses.clear();
        QTest::newRow("a header, then NUL bytes") << bytesOf(header.text()) + QByteArray(size, '\0');
    }
    void fileWithoutBusinesses()
    {
        QFETCH(QByteArray, bytes);
        fx.importBusinesses(threeBusinesses());
        const QMap<QString, QStringList> before = fx.snapshot();
        platform::MessageService::clearRecorded();
        exchange::setPieceSize(256 * 1024);
        Upd_1_Start(writeBytes(bytes));
        QCOMPARE(fx.boxes().size(), 2); // the confirmation and the end
        QCOMPARE(fx.lastBox(), QStringLiteral("Die Transfer-Datei enthält keine Gewerbedaten!"));
        fx.compareSnapshot(before);
        QCOMPARE(fx.log(), QString());
    }

    // The medium goes away under the open file (a stick pulled, a share
    // lost): every later read of it fails. The import ends through its
    // error path, and the businesses of the running batch that were handled
    // whole before stay, each wholly new; the others wholly old.
    void readFailsPartWay()
    {
        const int count = 12;
        fx.importBusinesses(named(count, "Alt", 3000));
        QCOMPARE(states(), expectedStates(count, 0));
        platform::MessageService::clearRecorded();
        fx.events.clear();
        fx.turns = 0;

        TransferText text;
        text.businesses = named(count, "Neu", 3000);
        const QString path = fx.writeFile(QStringLiteral("neu.rml"), text.text());
        // The first piece holds five businesses; the rest is still to be read.
        exchange::setPieceSize(20000);
        bool pulled = false;
        fx.onTurn = [&](int turn) {
            if (turn != 2)
                return;
            const int fd = descriptorOf(path);
            const int gone = ::open(QFile::encodeName(G().Verz_Dat).constData(), O_RDONLY | O_DIRECTORY);
            pulled = fd >= 0 && gone >= 0 && ::dup2(gone, fd) == fd;
            ::close(gone);
        };
        Upd_1_Start(path);
        QVERIFY(pulled);
        const int handled = fx.turns;
        QVERIFY2(handled > 2 && handled < count, qPrintable(QString::number(handled)));

        QCOMPARE(fx.events.filter("status:").last(), QStringLiteral("status:ACHTUNG UPDATE-FEHLER!"));
        QCOMPARE(fx.boxes().size(), 1); // the confirmation only
        QCOMPARE(fx.log().count("Fehler in Sub/Function: "), 1);
        QCOMPARE(fx.logged(57), 1);
        QCOMPARE(states(), expectedStates(count, handled));
    }
};

QTEST_MAIN(TestImportReading)
#include "tst_importreading.moc"
