/*
 * Tests printing through the system printer into PDF files and the error rules of the recording
 * printer. The helpers insert one business and its persons into the print fixture, and
 * `FileSizeLimit` makes writes fail like a full disk for one scope. The main test prints once into
 * a target whose writing fails: `/dev/full`, or a plain file capped at 4096 bytes. It expects one
 * "Druckerfehler!" box and one logged label, then checks that a second print writes a complete PDF
 * into the next file. Further tests cover targets that cannot be opened, errors raised by the
 * recording printer, and the font and page count of a PDF written directly.
 */
#include "PdfText.h"
#include "PrintFixture.h"

#include "engine/EngineError.h"
#include "print/Print.h"
#include "print/RecordingPrinter.h"
#include "print/SystemPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Inserts a business with history number 1 under the given number, with one address row, so list
// and record prints have a business to show.
void business(const char *nr, const char *name)
{
    PrintFixture::insert("betrieb", {{"gem-kz", "01001000"}, {"betr-nr", nr}, {"betr-hist-nr", "1"},
                                     {"b-eintr-name", QString::fromUtf8(name)}});
    PrintFixture::insert("betrieb_adresse", {{"betr-nr", nr}, {"betr-hist-nr", "1"}, {"b-adr-art", "1"}});
}

// Inserts a natural person ("NP") and links it to history 1 of the given business.
void person(const char *pers, const char *betrNr, const char *famName)
{
    PrintFixture::insert("person", {{"pers-nr", pers}, {"p-art", "NP"}, {"fam-name", QString::fromUtf8(famName)}});
    PrintFixture::insert("beziehung_betrieb_person",
                         {{"bez-betr-nr", betrNr}, {"bez-betr-hist-nr", "1"}, {"bez-pers-nr", pers}});
}

// Files of the process may grow to `bytes` at most while it lives; a write
// beyond fails as on a full disk instead of ending the process.
class FileSizeLimit
{
public:
    // The signal is ignored before the limit is lowered. Once a write passes the limit it then
    // returns an error instead of ending the process with SIGXFSZ. Only the soft limit is cut; the
    // hard limit is copied unchanged from the current one.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit cut = m_old;
        cut.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &cut);
    }
    // Undoes the constructor in reverse order: first the old size limit, then the old SIGXFSZ
    // handler.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
};

} // namespace


class TestSystemPrinter : public QObject
{
    Q_OBJECT

private slots:
    // German default locale, since the texts compared below are the German ones.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }

    // A print whose writing fails is one printer failure, and the print after
    // it writes the whole document into the next file.
    void failedWriteIsReportedAndTheNextPrintIsWhole_data()
    {
        QTest::addColumn<bool>("list");
        QTest::addColumn<int>("persons");
        // When true, the first target is a capped file in the temporary folder; otherwise it is
        // `/dev/full`, where every write fails.
        QTest::addColumn<bool>("cutShort"); // a plain file that stops growing, else /dev/full
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("printed");
        const QString full = u"Die Datei „/dev/full“ konnte nicht vollständig geschrieben werden"_s;
        const QString record = u"   fam-name:     Jürgens"_s;
        // One page is written only when the document ends; many pages fail
        // at a new page already.
        QTest::newRow("record of one page into /dev/full") << false << 1 << false << full << record;
        // Sixty persons fill many pages, so the failure already comes at a page change instead of
        // at the end of the document.
        QTest::newRow("record of many pages into /dev/full") << false << 60 << false << full << record;
        QTest::newRow("list into /dev/full") << true << 60 << false << full
                                             << u"     9 - P1 - 100 -    1 -  - Jürgens - Fa. Müller Bau"_s;
        QTest::newRow("record into a file cut short")
            << false << 60 << true << u"Die unvollständige Datei wurde gelöscht."_s << record;
    }
    void failedWriteIsReportedAndTheNextPrintIsWhole()
    {
        QFETCH(bool, list);
        QFETCH(int, persons);
        QFETCH(bool, cutShort);
        QFETCH(QString, told);
        QFETCH(QString, printed);
        PrintFixture fx;
        business("100", "Müller Bau");
        person("P1", "100", "Jürgens");
        // Numbers are padded to two digits (P02 … P60) and added after P1, whose name is the one
        // searched in the output.
        for (int i = 2; i <= persons; ++i)
            person(qPrintable(u"P%1"_s.arg(i, 2, 10, QLatin1Char('0'))), "100", "Person mit einem längeren Namen");
        QTemporaryDir out;
        // The first print goes to the failing target and the second to `satz.pdf`, which receives
        // the whole document.
        const QString first = cutShort ? out.filePath(u"abgeschnitten.pdf"_s) : u"/dev/full"_s;
        const QString second = out.filePath(u"satz.pdf"_s);
        auto system = std::make_unique<SystemPrinter>();
        SystemPrinter *printer = system.get();
        print::setPrinter(std::move(system));
        QStringList targets{first, second};
        // Each printer dialog takes the next target in order. The first print gets `first` and the
        // second gets `second`; the callback returns 0 each time.
        print::setPrinterDialog([&](const QString &) {
            printer->printToFile(targets.takeFirst());
            return 0;
        });
        BoundView data(u"data"_s);
        data.setDatabaseName(G().Datei_DB_offen);
        // The business list's "Satz" prints the business with all its persons.
        data.setRecordSource(list ? kPersonListQuery : businessListQuery());
        data.Refresh();
        const auto printOnce = [&] {
            if (list)
                List_Druck_Liste(ListKind::Person, &data);
            else
                List_Druck_Satz(ListKind::Betrieb, &data);
        };

        {
            // The limit exists only around the first print. Its destructor runs before the second
            // print, so `satz.pdf` can grow freely.
            std::optional<FileSizeLimit> limit;
            if (cutShort)
                limit.emplace(4096);
            printOnce();
        }
        const QStringList boxes = PrintFixture::boxes();
        // A single message box: the failure is reported once, not again for each page or line that
        // follows.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.front().startsWith(u"Druckerfehler!|"_s) && boxes.front().contains(told),
                 qPrintable(boxes.front()));
        QCOMPARE(fx.loggedLabels().size(), 1);
        if (cutShort)
            QVERIFY(!QFileInfo::exists(first));

        printOnce();
        // After the second print the counts of boxes and logged labels are unchanged from the
        // first print.
        QCOMPARE(PrintFixture::boxes().size(), 1);
        QCOMPARE(fx.loggedLabels().size(), 1);
        const QByteArray pdf = fixture::readFile(second);
        // The PDF must have both its header and its trailer. On failure the message shows the
        // file's size.
        QVERIFY2(pdf.startsWith("%PDF") && pdf.trimmed().endsWith("%%EOF"), qPrintable(QString::number(pdf.size())));
        const QStringList lines = PdfText::lines(pdf);
        // On failure the first 12 extracted lines are shown, enough to see the page header.
        QVERIFY2(lines.contains(printed), qPrintable(lines.mid(0, 12).join(u'\n')));
        // The second document's header says page 1, so page counting started afresh after the
        // failed document.
        QVERIFY(lines.contains(list ? u"Personenliste     Seite: 1"_s : u"Betriebsnummer: 100     Seite: 1"_s));
    }

    void badFontSizeAndDeviceFailuresRaise()
    {
        // Runs the call and returns the `EngineError` number it throws, or 0 when nothing is
        // thrown. A result of 0 therefore means no error was raised.
        const auto raised = [](auto &&call) {
            try {
                call();
            } catch (const engine::EngineError &e) {
                return e.number();
            }
            return 0;
        };
        RecordingPrinter p;
        // Font size 0 is refused with error 380, and the size stays at 10.
        QCOMPARE(raised([&] { p.setFontSize(0); }), 380);
        QCOMPARE(p.fontSize(), 10.0);
        // Installs a failure rule that fails only the given operation; each call replaces the
        // previous rule.
        const auto failOn = [&](RecordingPrinter::Operation which) {
            p.setFailure([which](RecordingPrinter::Operation op, const QString &) { return op == which; });
        };
        failOn(RecordingPrinter::Operation::NewPage);
        QCOMPARE(raised([&] { p.newPage(); }), print::PrinterError);
        // The end of a document that could not be sent still starts the next one afresh.
        failOn(RecordingPrinter::Operation::EndDocument);
        // The failed end of document raises, yet the document is closed and the page count is back
        // at 1, ready for the next document.
        QVERIFY(raised([&] { p.endDoc(); }) != 0);
        QVERIFY(!p.documentOpen());
        QCOMPARE(p.page(), 1);
    }

    void systemPrinterRecoversFromATargetThatFails_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("told");
        QTest::newRow("no printer, no file") << QString() << u"Es ist kein Drucker eingerichtet und keine Datei gewählt."_s;
        QTest::newRow("missing folder") << u"fehlt/druck.pdf"_s << u"Die Datei „%1“ lässt sich nicht anlegen."_s;
    }
    void systemPrinterRecoversFromATargetThatFails()
    {
        QFETCH(QString, target);
        QFETCH(QString, told);
        QTemporaryDir dir;
        // An empty target stays empty, meaning no printer and no file. Otherwise the path lies in
        // a folder "fehlt" that is never created inside the temporary folder.
        const QString bad = target.isEmpty() ? target : dir.filePath(target);
        SystemPrinter p;
        p.printToFile(bad);
        // With a file chosen, output does not go to the print queue.
        QVERIFY(!p.printsToQueue());
        QString text;
        try {
            p.print(u"erste Zeile"_s);
        } catch (const engine::EngineError &e) {
            QCOMPARE(e.number(), print::PrinterError);
            text = e.text();
        }
        // `%1` in the expected text is replaced by the failing path. The message only has to begin
        // with that text.
        QVERIFY2(text.startsWith(QString(told).replace(u"%1"_s, bad)), qPrintable(text));
        // The failed open leaves no document open, so the next `print` starts a new one.
        QVERIFY(!p.documentOpen());
        // The file chosen next takes the next document.
        const QString good = dir.filePath(u"neu.pdf"_s);
        p.printToFile(good);
        p.print(u"zweite Zeile"_s);
        p.endDoc();
        QFile pdf(good);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF"));
    }

    void systemPrinterWritesPagesWithAMonospacedCourier()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"druck.pdf"_s);
        {
            // The printer lives only in this scope and is destroyed before the file is read back.
            SystemPrinter p(file);
            p.setFontName(u"Courier New"_s);
            p.setFontSize(8);
            QVERIFY(p.pageWidth() > 8000 && p.pageHeight() > 10000);
            // In a monospaced font four narrow letters take as much width as four wide ones.
            QCOMPARE(qRound(p.textWidth(u"iiii"_s)), qRound(p.textWidth(u"MMMM"_s)));
            const double eight = p.textHeight();
            p.setFontSize(12);
            // A larger font size gives a taller line.
            QVERIFY(p.textHeight() > eight);
            p.print(u"Betriebsnummer: 1     Seite: 1"_s);
            // A CR LF inside one printed text.
            p.print(u"Zeile\r\nmit Umbruch"_s);
            p.newPage();
            p.print(u"Seite 2"_s);
            p.endDoc();
        }
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // The pattern "/Type /Page" also matches "/Type /Pages", so the Pages count is subtracted.
        // The one `newPage` call must give exactly two page objects.
        QCOMPARE(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), 2);
    }
};

QTEST_MAIN(TestSystemPrinter)
#include "tst_systemprinter.moc"
