// Transfer-file export through the program's own path against raw SQLite.
//
// For each size: fills a fresh working database with businesses shaped like
// real ones (12 rows each, stored through checked raw inserts), exports all
// of them with RML_Exp_1 into Dat, and in the same run writes the same body
// with raw prepared statements: one read of betrieb in export order, then per
// business the reads of its sub-blocks and persons, each line formatted and
// written as the file carries it. The baseline must read every stored row,
// and the program's file must hold, from "<datenblock>" on, the very bytes
// the baseline wrote; otherwise the benchmark fails. Each size runs in its
// own process, so that its peak memory is its own; the export must stay at
// 10,000 businesses/s or more and its peak memory at 120 MB or less.
//
//   bench_export [businesses ...]   (default 10000 100000 300000)
#include "ProgramDirectory.h"
#include "TransferBench.h"

#include "exchange/DateColumns.h"
#include "exchange/ProgExp.h"

#include "engine/Database.h"
#include "platform/FileSystem.h"
#include "platform/MessageService.h"
#include "storage/DatabaseHandling.h"
#include "storage/Options.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Sticky result of all targets in this process: one missed target sets it false for good, and
// runOneSize then returns 1.
bool g_targetsMet = true;

// Prints one figure against its limit and records whether it was met; atLeast picks >= over <=, so
// 9000 businesses/s against 10000 with atLeast prints MISSED and clears g_targetsMet.
void target(const char *what, double value, double limit, bool atLeast, const char *unit)
{
    const bool met = atLeast ? value >= limit : value <= limit;
    g_targetsMet = g_targetsMet && met;
    std::printf("  %-34s %9.2f %-4s (target %s %g) %s\n", what, value, unit, atLeast ? ">=" : "<=", limit,
                met ? "ok" : "MISSED");
}

// The body as the file carries it, written by hand over raw statements.
class RawExport
{
public:
    // Keeps only a reference to the database, so the RawDb must outlive the writer; a file that
    // cannot be opened fails the benchmark at once.
    RawExport(bench::RawDb &db, const QString &path) : m_db(db), m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            bench::fail(QStringLiteral("cannot write ") + path);
    }

    // Writes the body in the order the program's file carries it. For each business it writes the
    // three key elements, the other fields, the five sub-blocks in their fixed order and then the
    // persons. Any change of this order breaks the byte comparison in compareBodies.
    void run()
    {
        line(QStringLiteral("<datenblock>"));
        // Export order is betr-nr, then betr-hist-nr; the program's file is compared byte for
        // byte, so the two must read businesses in the same order.
        sqlite3_stmt *betriebe =
            m_db.statement(QStringLiteral("SELECT * FROM betrieb ORDER BY \"betr-nr\", \"betr-hist-nr\""));
        // rc outlives the loop so that the end of rows can be told from a failed step below.
        int rc;
        while ((rc = sqlite3_step(betriebe)) == SQLITE_ROW) {
            // Counts every row read per table; runOneSize checks these counts against
            // bench::expectedRows.
            ++read["betrieb"];
            const QString nr = text(betriebe, column(betriebe, "betr-nr"));
            const QString hist = text(betriebe, column(betriebe, "betr-hist-nr"));
            line(QStringLiteral("<betrieb>"));
            // The keys go first and trimmed; fields() skips these same columns so they are not
            // written twice.
            for (const char *key : {"gem-kz", "betr-nr", "betr-hist-nr"})
                element(QString::fromLatin1(key), text(betriebe, column(betriebe, key)).trimmed());
            fields(betriebe, false);
            // Each entry holds the table, its wrapper element and its item element.
            static const char *const blocks[][3] = {{"betrieb_meldgrundsonst", "meld-gruende-sonst", "meld-grund-sonst"},
                                                    {"betrieb_adresse", "adressen", "adresse"},
                                                    {"betrieb_taetigkeit", "taetigkeiten", "taetigkeit"},
                                                    {"betrieb_handwerkskarte", "b-handwerkskarten", "b-handwerkskarte"},
                                                    {"betrieb_erlaubnis", "b-erlaubnisse", "b-erlaubnis"}};
            for (const auto &b : blocks) {
                sqlite3_stmt *st = m_db.statement(
                    QStringLiteral("SELECT * FROM \"%1\" WHERE \"betr-nr\" = ? AND \"betr-hist-nr\" = ? ORDER BY rowid")
                        .arg(QString::fromLatin1(b[0])));
                // The sub-block rows of this business are matched on both key columns, as they
                // were read from the betrieb row.
                m_db.bind(st, 1, nr);
                m_db.bind(st, 2, hist);
                items(st, b[0], b[1], b[2], false);
            }
            persons(nr, hist);
            line(QStringLiteral("</betrieb>"));
        }
        // A loop that stopped on anything but SQLITE_DONE is a read error, not the end of the
        // table.
        if (rc != SQLITE_DONE)
            bench::fail(QStringLiteral("reading betrieb"));
        line(QStringLiteral("</datenblock>"));
        line(QStringLiteral("</gewerbedatei>"));
        // line() writes only once more than 1 MiB is buffered, so the last part must be written
        // here.
        flush();
    }

    // Rows read per table name; operator[] starts a new table at zero.
    std::map<QString, long> read;

private:
    // Finds a column by exact name with a linear scan; a missing column fails the benchmark.
    static int column(sqlite3_stmt *st, const char *name)
    {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            if (qstrcmp(sqlite3_column_name(st, i), name) == 0)
                return i;
        bench::fail(QStringLiteral("no column ") + QString::fromLatin1(name));
    }

    // Uses the byte count the row reports, so a NULL column reads as an empty string.
    static QString text(sqlite3_stmt *st, int i)
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    }

    // Every line is converted to CP1252 and ends in CR LF. The buffer is written out once it
    // passes 1 << 20 = 1,048,576 bytes, so memory stays bounded whatever the number of businesses.
    void line(const QString &l)
    {
        m_out += platform::toCp1252(l);
        m_out += "\r\n";
        if (m_out.size() > 1 << 20)
            flush();
    }

    // A short write fails the benchmark; the buffer is cleared only after a full write.
    void flush()
    {
        if (m_file.write(m_out) != m_out.size())
            bench::fail(QStringLiteral("writing ") + m_file.fileName());
        m_out.clear();
    }

    // One element per line with no escaping; fields() has already turned any < and > in the value
    // into spaces.
    void element(const QString &name, const QString &value)
    {
        line(QLatin1Char('<') + name + QLatin1Char('>') + value + QStringLiteral("</") + name + QLatin1Char('>'));
    }

    // The field elements of the current row: every column with a value but
    // the keys, dates in the file's form, values cleaned.
    void fields(sqlite3_stmt *st, bool withoutPerson)
    {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
            QString v = text(st, i);
            // Empty or blank values write no element at all; the key columns are written by the
            // caller, and pers-nr is dropped for person sub-blocks.
            if (v.trimmed().isEmpty() || name == QLatin1String("betr-nr") || name == QLatin1String("betr-hist-nr") ||
                name == QLatin1String("gem-kz") || (withoutPerson && name == QLatin1String("pers-nr")))
                continue;
            // Dates turn from DD.MM.YYYY into YYYYMMDD by position: characters 6–9 give the year,
            // 3–4 the month, 0–1 the day. The words unbekannt and unbegrenzt become 88888888 and
            // 99999999.
            if (exchange::isDateColumn(name))
                v = v == QLatin1String("unbekannt")    ? QStringLiteral("88888888")
                    : v == QLatin1String("unbegrenzt") ? QStringLiteral("99999999")
                                                       : v.mid(6, 4) + v.mid(3, 2) + v.left(2);
            // Line breaks inside a value become spaces so that each element stays on one line.
            v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            v = v.trimmed();
            // At most one leading and one trailing semicolon are stripped, with trimming before
            // and after: " ;abc; " becomes "abc".
            if (v.startsWith(QLatin1Char(';')))
                v.remove(0, 1);
            if (v.endsWith(QLatin1Char(';')))
                v.chop(1);
            v = v.trimmed();
            // Angle brackets become spaces so that no value can open or close a tag.
            v.replace(QLatin1Char('<'), QLatin1Char(' ')).replace(QLatin1Char('>'), QLatin1Char(' '));
            element(name, v);
        }
    }

    // Writes the wrapper only once a first row is read, so a business without rows in this table
    // writes no empty wrapper. Every row read is counted, including addresses skipped below.
    void items(sqlite3_stmt *st, const char *table, const char *wrapper, const char *item, bool withoutPerson)
    {
        bool opened = false;
        const bool address = qstrcmp(item, "adresse") == 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++read[QString::fromLatin1(table)];
            if (!opened)
                line(QStringLiteral("<%1>").arg(QString::fromLatin1(wrapper)));
            opened = true;
            if (address) {
                // A kind that is not a number reads as 0 and is skipped like any kind outside 1 to
                // 4; the wrapper is already open by then.
                const int kind = text(st, column(st, "b-adr-art")).trimmed().toInt();
                if (kind < 1 || kind > 4)
                    continue;
                // Addresses carry their kind as an attribute; the closing tag still comes from the
                // item name, adresse.
                line(QStringLiteral("<adresse art=\"%1\">").arg(kind));
            } else {
                line(QStringLiteral("<%1>").arg(QString::fromLatin1(item)));
            }
            fields(st, withoutPerson);
            line(QStringLiteral("</%1>").arg(QString::fromLatin1(item)));
        }
        if (opened)
            line(QStringLiteral("</%1>").arg(QString::fromLatin1(wrapper)));
    }

    // The persons of one business come through its link rows, ordered by bez-sort-nr as a number
    // (so 9 sorts before 10), then by insertion.
    void persons(const QString &nr, const QString &hist)
    {
        sqlite3_stmt *links = m_db.statement(
            QStringLiteral("SELECT \"bez-pers-nr\", \"p-funktion\", \"p-eintr-datum\", \"p-austr-datum\" FROM "
                           "beziehung_betrieb_person WHERE \"bez-betr-nr\" = ? AND \"bez-betr-hist-nr\" = ? "
                           "ORDER BY CAST(\"bez-sort-nr\" AS REAL), rowid"));
        m_db.bind(links, 1, nr);
        m_db.bind(links, 2, hist);
        bool opened = false;
        while (sqlite3_step(links) == SQLITE_ROW) {
            // Every link row is counted, even one whose person is missing and is skipped below.
            ++read[QStringLiteral("beziehung_betrieb_person")];
            const QString pers = text(links, 0);
            sqlite3_stmt *person =
                m_db.statement(QStringLiteral("SELECT * FROM person WHERE \"pers-nr\" = ? ORDER BY rowid LIMIT 1"));
            m_db.bind(person, 1, pers);
            if (sqlite3_step(person) != SQLITE_ROW)
                continue;
            ++read[QStringLiteral("person")];
            if (!opened)
                line(QStringLiteral("<personen>"));
            opened = true;
            line(QStringLiteral("<person>"));
            // Function and entry or exit dates come from the link row, not the person. The dates
            // are rearranged like in fields(), without the two special words.
            if (!text(links, 1).trimmed().isEmpty())
                element(QStringLiteral("p-funktion"), text(links, 1).trimmed());
            for (int i : {2, 3}) {
                const QString d = text(links, i).trimmed();
                if (!d.isEmpty())
                    element(QString::fromUtf8(sqlite3_column_name(links, i)), d.mid(6, 4) + d.mid(3, 2) + d.left(2));
            }
            // Here withoutPerson is false, so the person's own pers-nr is written as a field.
            fields(person, false);
            sqlite3_stmt *staat = m_db.statement(QStringLiteral(
                "SELECT \"staat-text\", \"staat-schl\" FROM person_staatsang WHERE \"pers-nr\" = ? ORDER BY rowid"));
            m_db.bind(staat, 1, pers);
            bool staatOpened = false;
            // Nationalities write their two values even when empty, unlike fields().
            while (sqlite3_step(staat) == SQLITE_ROW) {
                ++read[QStringLiteral("person_staatsang")];
                if (!staatOpened)
                    line(QStringLiteral("<staatsangehoerigkeiten>"));
                staatOpened = true;
                line(QStringLiteral("<staatsangehoerigkeit>"));
                element(QStringLiteral("staat-text"), text(staat, 0).trimmed());
                element(QStringLiteral("staat-schl"), text(staat, 1).trimmed());
                line(QStringLiteral("</staatsangehoerigkeit>"));
            }
            if (staatOpened)
                line(QStringLiteral("</staatsangehoerigkeiten>"));
            // Person blocks take rows of this business or rows with an empty betr-nr. Their
            // pers-nr is left out, since the enclosing person already carries it.
            static const char *const blocks[][3] = {{"person_erlaubnis", "p-erlaubnisse", "p-erlaubnis"},
                                                    {"person_handwerkskarte", "p-handwerkskarten", "p-handwerkskarte"}};
            for (const auto &b : blocks) {
                sqlite3_stmt *st = m_db.statement(QStringLiteral("SELECT * FROM \"%1\" WHERE \"pers-nr\" = ? AND "
                                                                 "(\"betr-nr\" = ? OR \"betr-nr\" = '') "
                                                                 "ORDER BY rowid")
                                                      .arg(QString::fromLatin1(b[0])));
                m_db.bind(st, 1, pers);
                m_db.bind(st, 2, nr);
                items(st, b[0], b[1], b[2], true);
            }
            line(QStringLiteral("</person>"));
        }
        if (opened)
            line(QStringLiteral("</personen>"));
    }

    bench::RawDb &m_db;
    QFile m_file;
    // Output waiting to be written, already in CP1252 with CR LF line ends.
    QByteArray m_out;
};

// The file from "<datenblock>" on, read piece by piece: a file of a million
// businesses read whole would outweigh the export's own memory.
class DataBlock
{
public:
    // Only the first 64 KiB are searched for the marker. Both files are then positioned on it, so
    // headers that differ, such as the program's own header fields, are never compared.
    explicit DataBlock(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            bench::fail(QStringLiteral("cannot read ") + path);
        const qsizetype at = m_file.peek(1 << 16).indexOf("<datenblock>\r\n");
        if (at < 0)
            bench::fail(path + QStringLiteral(" holds no <datenblock>"));
        m_file.seek(at);
    }
    // Up to 1 MiB per call; an empty array means the end of the file.
    QByteArray next() { return m_file.read(1 << 20); }
    qint64 at() const { return m_file.pos(); }

private:
    QFile m_file;
};

// Fails with both texts around the first byte where the two bodies differ.
void compareBodies(const QString &program, const QString &raw)
{
    // Both files are read in step, chunk by chunk, so the memory used stays at two chunks whatever
    // the size of the files.
    DataBlock a(program), b(raw);
    qint64 offset = 0;
    for (;;) {
        const QByteArray x = a.next(), y = b.next();
        if (x != y) {
            qsizetype at = 0;
            // Finds the first differing byte within the chunk. The report shows 300 bytes of each
            // side from 200 before it, and gives the offset from the start of the body.
            while (at < x.size() && at < y.size() && x[at] == y[at])
                ++at;
            bench::fail(QStringLiteral("the program's file differs from the raw export at byte %1 of the body:\n%2\n---\n%3")
                            .arg(offset + at)
                            .arg(QString::fromLatin1(x.mid(qMax<qsizetype>(0, at - 200), 300)),
                                 QString::fromLatin1(y.mid(qMax<qsizetype>(0, at - 200), 300))));
        }
        // The chunks are equal here, so an empty one means both files ended together.
        if (x.isEmpty())
            return;
        offset += x.size();
    }
}

// Fills the database, times the program's full export, then times the raw export and checks it. It
// then runs a per-key export and an export forced into exact order after a non-ASCII key, and
// prints all figures and targets.
int runOneSize(int businesses)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    // Every message box the export raises is answered yes, so no run waits for input.
    platform::MessageService::setScript([](const platform::MessageRecord &) { return platform::vbYes; });
    // The working database is filled by checked raw inserts before the program opens it, so the
    // export reads exactly the rows bench::expectedRows names.
    bench::setUpProgramDirectory(root, [businesses](const QString &working) {
        bench::RawDb raw(working);
        bench::rawImport(raw, businesses, false);
        bench::checkCounts(raw, businesses, "filling the working database");
    });
    Declare &g = G();
    // Lets the export process pending events while it runs, without a window.
    g.forms.processEvents = [] { QCoreApplication::processEvents(); };
    const double memoryBefore = bench::peakMegabytes();

    exchange::ExportHeader header;
    header.text = {QStringLiteral("MIGRATION"), QStringLiteral("BETRIEBSBEZOGEN"), QStringLiteral("08.12.2026"),
                   QStringLiteral("14.05.33"), QStringLiteral("Bench"), QString(), QStringLiteral("MIGRATION ACCESS"),
                   QString(), QString(), QStringLiteral("08.12.2026"), QString(), QString(), QString(), QString(),
                   exchange::rmlVersionText()};
    QElapsedTimer t;
    const double cpu = bench::cpuSeconds();
    t.start();
    // An empty first argument exports all businesses into one file, which is checked just below.
    RML_Exp_1(QString(), header);
    const double program = bench::seconds(t);
    const double programCpu = bench::cpuSeconds() - cpu;
    const double memoryAfter = bench::peakMegabytes();
    // The export must leave exactly one .rml file in the data directory; any other count fails.
    const QStringList files = QDir(g.Verz_Dat).entryList({QStringLiteral("*.rml")}, QDir::Files);
    if (files.size() != 1)
        bench::fail(QStringLiteral("%1 files written for one export").arg(files.size()));
    const QString exported = g.Verz_Dat + files.first();

    const QString rawPath = root + QStringLiteral("raw.rml");
    double raw = 0;
    std::map<QString, long> read;
    {
        bench::RawDb db(platform::resolvePath(g.Datei_DB_Daten));
        RawExport writer(db, rawPath);
        t.restart();
        writer.run();
        raw = bench::seconds(t);
        read = writer.read;
    }
    // The baseline must have read exactly the expected rows of each table; a table never read
    // shows up as 0.
    for (const auto &[table, n] : bench::expectedRows(businesses))
        if (read[table] != n)
            bench::fail(QStringLiteral("the raw export read %1 rows of %2, expected %3").arg(read[table]).arg(table).arg(n));
    compareBodies(exported, rawPath);

    t.restart();
    // With kSchluesselfeld the export writes one file per key, which the printed figure calls 4
    // files.
    RML_Exp_1(exchange::kSchluesselfeld, header);
    const double perKey = bench::seconds(t);
    const double memoryPerKey = bench::peakMegabytes();

    // One key beyond ASCII, on the business the key index holds last: the
    // export finds it out at the end of that index and sorts every row in
    // the exact order instead.
    G().Datenbank_Daten->execute(
        QStringLiteral("UPDATE betrieb SET [betr-hist-nr] = 'ü' WHERE rowid = (SELECT max(rowid) FROM betrieb)"));
    t.restart();
    RML_Exp_1(QString(), header);
    const double exact = bench::seconds(t);
    const double memoryExact = bench::peakMegabytes();

    std::printf("%d businesses, %.1f MB transfer file\n", businesses, double(QFileInfo(exported).size()) / 1e6);
    std::printf("  %-34s %9.2f s  raw %8.2f s  ratio %5.2f\n", "export of all businesses", program, raw,
                program / raw);
    std::printf("  %-34s %9.2f s\n", "processor time of the export", programCpu);
    std::printf("  %-34s %9.2f s\n", "export per key (4 files)", perKey);
    std::printf("  %-34s %9.2f s\n", "export, one key beyond ASCII", exact);
    std::printf("  %-34s %9.1f MB before, %.1f MB after the export\n", "peak memory", memoryBefore, memoryAfter);
    std::printf("  %-34s %9.1f MB after the export per key, %.1f MB after the one beyond ASCII\n", "", memoryPerKey,
                memoryExact);
    // Businesses per second of the full export: 100,000 businesses in 8 s gives 12,500/s, which
    // meets 10,000.
    target("export: businesses/s", businesses / program, 10000, true, "1/s");
    // The export holds its selection by rowid only: its memory must not
    // grow with the number of businesses, whatever order it is read in.
    target("export: peak memory", memoryExact, 120, false, "MB");
    std::printf("\n");
    std::fflush(stdout);
    // The script and the global state are cleared before the process ends.
    platform::MessageService::clearScript();
    G().reset();
    return g_targetsMet ? 0 : 1;
}

} // namespace

// Either runs one size in this process (--size N) or hands every size to bench::runSizes, giving
// each one its own process.
int main(int argc, char **argv)
{
    // Only exactly "--size N" selects one size; any other arguments are read as a list of sizes.
    if (argc == 3 && QByteArray(argv[1]) == "--size") {
        QCoreApplication app(argc, argv);
        return runOneSize(std::atoi(argv[2]));
    }
    return bench::runSizes(argv[0], "--size", bench::sizesFrom(argc, argv)) ? 0 : 1;
}
