// Cutting the text of a transfer file into business blocks as it is read
// piece by piece: wherever the piece borders fall, the blocks and the header
// values are those of the plain reading that joins the unread rest to each
// piece, and while no block is open only about one piece is held.

#include "exchange/BlockCutter.h"

#include <QTest>
#include <optional>

using exchange::BlockCutter;

namespace {

const QStringList kHeaderNames{"struktur", "zahl-betriebe-gesamt", "rml-version"};

struct Reading
{
    QStringList blocks;
    bool headerComplete = false;
    QStringList header; // per name: its value, or "<none>"

    bool operator==(const Reading &) const = default;
};

QString shown(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("<none>");
}

// The reading that keeps every unread character: the rest of the buffer is
// joined to each piece, the header is the text in front of the first
// "<betrieb>", a block ends at the first "</betrieb>" behind its start, and
// the one character after it is skipped when it was read.
Reading plainReading(const QString &text, qsizetype piece)
{
    Reading out;
    QString rest;
    for (qsizetype at = 0; at < text.size(); at += piece) {
        QString buffer = rest + text.mid(at, piece);
        const qsizetype first = buffer.indexOf("<betrieb>");
        if (first >= 0 && !out.headerComplete) {
            out.headerComplete = true;
            const QString header = buffer.left(first + 1);
            for (const QString &name : kHeaderNames) {
                const QString open = '<' + name + '>', close = "</" + name + '>';
                const qsizetype a = header.indexOf(open), b = header.indexOf(close);
                out.header << (a < 0 || b < 0 ? QStringLiteral("<none>")
                                              : b > a + open.size() ? header.mid(a + open.size(), b - a - open.size())
                                                                    : QString());
            }
        }
        for (;;) {
            const qsizetype start = buffer.indexOf("<betrieb>");
            const qsizetype end = start < 0 ? -1 : buffer.indexOf("</betrieb>", start);
            if (end < 0)
                break;
            out.blocks << buffer.mid(start, end + 10 - start);
            buffer = buffer.mid(end + 11);
        }
        rest = buffer;
    }
    return out;
}

Reading cutterReading(const QString &text, qsizetype piece, qsizetype *mostHeld = nullptr)
{
    Reading out;
    BlockCutter cutter;
    for (qsizetype at = 0; at < text.size(); at += piece) {
        cutter.append(QStringView(text).mid(at, piece));
        while (const auto block = cutter.next())
            out.blocks << block->toString();
        if (mostHeld)
            *mostHeld = qMax(*mostHeld, cutter.held());
    }
    out.headerComplete = cutter.headerComplete();
    if (out.headerComplete)
        for (const QString &name : kHeaderNames)
            out.header << shown(cutter.header().value(name));
    return out;
}

QString header(const QString &struktur = "BETRIEBSBEZOGEN")
{
    return "<gewerbedatei xmlns:ploxaML='x'>\r\n<verwaltungsblock>\r\n<struktur>" + struktur +
           "</struktur>\r\n<rml-version>1.5.1</rml-version>\r\n<zahl-betriebe-gesamt>3</zahl-betriebe-gesamt>\r\n"
           "</verwaltungsblock>\r\n<datenblock>\r\n";
}

QString block(const QString &nr)
{
    return "<betrieb>\r\n<betr-nr>" + nr + "</betr-nr>\r\n<b-eintr-name>Name " + nr + "</b-eintr-name>\r\n</betrieb>";
}

} // namespace

class TestBlockCutter : public QObject
{
    Q_OBJECT

private slots:
    void samePiecesAsPlainReading_data()
    {
        QTest::addColumn<QString>("text");
        const QString tail = "</datenblock>\r\n</gewerbedatei>\r\n";
        QTest::newRow("export's file") << header() + block("1") + "\r\n" + block("2") + "\r\n" + block("3") + "\r\n" + tail;
        QTest::newRow("lines ending in LF") << QString(header() + block("1") + "\r\n" + block("2") + "\r\n").remove(QLatin1Char('\r'));
        QTest::newRow("garbage between blocks")
            << header() + QString(40, QChar(0)) + "<betrie</betrie<betrieb\r\n" + block("1") +
                   "x</betrieb>\r\n<betrieb <betr-nr>" + block("2") + QString(17, QChar(0)) + "<</betrieb>>" + block("3");
        // In one piece the skipped character is the next start tag's "<".
        QTest::newRow("blocks without a line end between") << header() + block("1") + block("2") + block("3");
        QTest::newRow("no business") << header() + QString(200, QChar(0)) + "<betrie" + tail;
        QTest::newRow("block never ends") << header() + block("1") + "\r\n<betrieb>\r\n<betr-nr>2</betr-nr>\r\n";
        QTest::newRow("end tag of the header first")
            << "</struktur><struktur>X</struktur><rml-version></rml-version>\r\n" + block("1");
        QTest::newRow("header values twice, with blanks and a line end")
            << header(" betriebsbezogen\r\n") + "<struktur>MELDUNGSBEZOGEN</struktur>" + block("1");
        QTest::newRow("header elements behind the first business")
            << "<rml-version>1.6.0</rml-version>" + block("1") + "<struktur>X</struktur>";
        QTest::newRow("no header") << block("1") + "\r\n" + block("2");
        QTest::newRow("empty file") << QString();
    }
    void samePiecesAsPlainReading()
    {
        QFETCH(QString, text);
        QList<qsizetype> pieces;
        for (qsizetype p = 1; p <= 24; ++p)
            pieces << p;
        pieces << 64 << 100 << qMax<qsizetype>(1, text.size());
        for (const qsizetype piece : std::as_const(pieces)) {
            const Reading plain = plainReading(text, piece), cut = cutterReading(text, piece);
            if (!(cut == plain)) {
                QCOMPARE(cut.blocks, plain.blocks);
                QCOMPARE(cut.header, plain.header);
                QFAIL(qPrintable(QStringLiteral("pieces of %1").arg(piece)));
            }
        }
    }

    // Text that holds no block, and text behind the last one, is let go as
    // it is read; a block still open is held until it ends.
    void heldWhileNoBlockIsOpen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<qsizetype>("bound");
        const qsizetype piece = 1000;
        const QString nul(200000, QChar(0));
        QTest::newRow("NUL characters") << nul << 0 << piece + 8;
        QTest::newRow("header, then NUL characters") << header() + nul << 0 << piece + 8;
        QTest::newRow("near tags") << QString("<betrie</betrie<struktur>\r\n").repeated(8000) << 0 << piece + 8;
        QTest::newRow("blocks, then NUL characters") << header() + block("1") + "\r\n" + block("2") + nul << 2 << piece + 8;
        QTest::newRow("a block open over the whole text")
            << header() + "<betrieb>" + nul + "</betrieb>" << 1 << qsizetype(nul.size() + piece);
    }
    void heldWhileNoBlockIsOpen()
    {
        QFETCH(QString, text);
        QFETCH(int, blocks);
        QFETCH(qsizetype, bound);
        qsizetype mostHeld = 0;
        const Reading cut = cutterReading(text, 1000, &mostHeld);
        QCOMPARE(cut.blocks.size(), blocks);
        QVERIFY2(mostHeld <= bound, qPrintable(QString::number(mostHeld)));
        // The header's values are taken from text that is no longer held.
        if (cut.headerComplete && text.startsWith("<gewerbedatei"))
            QCOMPARE(cut.header, (QStringList{"BETRIEBSBEZOGEN", "3", "1.5.1"}));
    }

    // A header value is text of a few characters; of one that runs on
    // through the file only its beginning is kept.
    void overlongHeaderValue()
    {
        const qsizetype longest = exchange::HeaderScan::kLongestValue;
        const QString text = "<struktur>" + QString(longest + 5000, 'x') + "</struktur>" + block("1");
        const Reading cut = cutterReading(text, 4096);
        QCOMPARE(cut.blocks.size(), 1);
        QCOMPARE(cut.header.value(0), QString(longest, 'x'));
    }
};

QTEST_GUILESS_MAIN(TestBlockCutter)
#include "tst_blockcutter.moc"
