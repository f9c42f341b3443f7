// How query and criteria texts are understood, on the texts alone: which
// queries stand one for one for a table's rows, which joins the engine may
// read in its own way, sort terms, and the stretches of an index that a
// typed search can match. How a sorted join is walked shows in the rows it
// gives (tst_recordset, sortedJoinsReadOn).
#include "engine/QueryText.h"
#include "engine/SqlFunctions.h"

#include <QTest>
#include <algorithm>

using namespace engine::querytext;

namespace {

// Builds each test text from UTF-8, so the umlauts, sharp s and sign characters written in this
// source reach the functions as the same characters.
QString u(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Data-driven tests of the query-text functions. Each `_data` slot adds named columns and rows,
// and the slot of the same name fetches them by name. Nothing here opens a database: every check
// runs on strings alone.
class TestQueryText : public QObject
{
    Q_OBJECT

private slots:
    // Keywords hidden in a quoted literal or a bracketed name must not count. An alias, DISTINCT,
    // GROUP BY, TOP, any join, UNION or a missing FROM each make the query stand for something
    // other than the table's rows one for one.
    void oneTableRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("oneForOne");
        QTest::newRow("plain") << u("SELECT * FROM betrieb WHERE [betr-nr] = 1") << true;
        QTest::newRow("bracketed, ordered") << u("SELECT * FROM [betrieb] ORDER BY [b-eintr-name]") << true;
        QTest::newRow("keyword in a literal") << u("SELECT * FROM betrieb WHERE name = 'x JOIN y, z'") << true;
        QTest::newRow("keyword in a name") << u("SELECT [group by] FROM betrieb") << true;
        QTest::newRow("alias") << u("SELECT * FROM betrieb AS b") << false;
        QTest::newRow("distinct") << u("SELECT DISTINCT name FROM betrieb") << false;
        QTest::newRow("grouped") << u("SELECT name FROM betrieb GROUP BY name") << false;
        QTest::newRow("top") << u("SELECT TOP 5 * FROM betrieb") << false;
        QTest::newRow("join") << u("SELECT * FROM a INNER JOIN b ON a.id = b.id") << false;
        QTest::newRow("comma join") << u("SELECT * FROM a, b") << false;
        QTest::newRow("union") << u("SELECT x FROM a UNION SELECT x FROM b") << false;
        QTest::newRow("no from") << u("SELECT 1") << false;
    }

    void oneTableRows()
    {
        QFETCH(QString, sql);
        QFETCH(bool, oneForOne);
        QCOMPARE(isPlainOneTableSelect(sql), oneForOne);
    }

    // The tables column keeps names as written, brackets included, while refs holds the alias
    // where one is given and the table name otherwise. Rows that must be refused carry empty
    // values that are never fetched, because the test returns before reading them.
    void plainJoins_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("refs");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        const QStringList ab{u("a"), u("b")};
        // A sample accepted join, traced: "a INNER JOIN b ... WHERE a.x = 1 ORDER BY a.x" yields
        // tables and refs {a, b}, where "a.x = 1" and order "a.x".
        QTest::newRow("inner, where, order")
            << u("SELECT a.x, b.y FROM a INNER JOIN b ON a.id = b.aid WHERE a.x = 1 ORDER BY a.x") << true << ab << ab
            << u("a.x = 1") << u("a.x");
        QTest::newRow("aliases") << u("SELECT * FROM [betrieb] AS t INNER JOIN person p ON t.id = p.id") << true
                                 << QStringList{u("[betrieb]"), u("person")} << QStringList{u("t"), u("p")} << QString()
                                 << QString();
        QTest::newRow("nested") << u("SELECT * FROM (a INNER JOIN b ON a.id = b.aid) INNER JOIN c ON b.k = c.k") << true
                                << QStringList{u("a"), u("b"), u("c")} << QStringList{u("a"), u("b"), u("c")}
                                << QString() << QString();
        QTest::newRow("cross") << u("SELECT * FROM a CROSS JOIN b") << true << ab << ab << QString() << QString();
        QTest::newRow("keywords in literals")
            << u("SELECT * FROM a INNER JOIN b ON a.id = b.aid WHERE a.x = 'LEFT, GROUP BY' ORDER BY b.y DESC") << true
            << ab << ab << u("a.x = 'LEFT, GROUP BY'") << u("b.y DESC");
        QTest::newRow("one table") << u("SELECT * FROM betrieb") << false << QStringList() << QStringList() << QString()
                                   << QString();
        QTest::newRow("left join") << u("SELECT * FROM a LEFT JOIN b ON a.id = b.aid") << false << QStringList()
                                   << QStringList() << QString() << QString();
        QTest::newRow("comma join") << u("SELECT * FROM a, b WHERE a.id = b.aid") << false << QStringList()
                                    << QStringList() << QString() << QString();
        QTest::newRow("comma after a join") << u("SELECT * FROM a INNER JOIN b ON a.id = b.aid, c") << false
                                            << QStringList() << QStringList() << QString() << QString();
        QTest::newRow("aggregate") << u("SELECT count(*) FROM a INNER JOIN b ON a.id = b.aid") << false << QStringList()
                                   << QStringList() << QString() << QString();
        QTest::newRow("order by number") << u("SELECT * FROM a INNER JOIN b ON a.id = b.aid ORDER BY 1") << false
                                         << QStringList() << QStringList() << QString() << QString();
        QTest::newRow("subquery") << u("SELECT * FROM a INNER JOIN b ON a.id = b.aid WHERE a.x IN (SELECT x FROM c)")
                                  << false << QStringList() << QStringList() << QString() << QString();
        // One row per pair of table rows, as a keyset holds them anyway.
        QTest::newRow("distinctrow") << u("SELECT DISTINCTROW * FROM a INNER JOIN b ON a.id = b.aid") << true << ab << ab
                                     << QString() << QString();
        // ORDER BY before WHERE is not a shape the reader accepts, so the whole join is refused
        // rather than split at the wrong place.
        QTest::newRow("where after order") << u("SELECT * FROM a INNER JOIN b ON a.id = b.aid ORDER BY a.x WHERE a.y = 1")
                                           << false << QStringList() << QStringList() << QString() << QString();
    }

    void plainJoins()
    {
        QFETCH(QString, sql);
        QFETCH(bool, plain);
        // plainJoin returns an empty optional for every refused text, so has_value alone decides
        // the row's expectation.
        const auto j = plainJoin(sql);
        QCOMPARE(j.has_value(), plain);
        if (!j)
            return;
        QFETCH(QStringList, tables);
        QFETCH(QStringList, refs);
        QFETCH(QString, where);
        QFETCH(QString, order);
        QCOMPARE(j->tables, tables);
        QCOMPARE(j->refs, refs);
        QCOMPARE(j->where, where);
        QCOMPARE(j->order, order);
    }

    // Splits only at commas on the top level. Commas inside parentheses, brackets or quotes stay
    // in their piece, and each piece comes back trimmed, so "a, b ,c" gives a, b and c.
    void listParts_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("plain") << u("a, b ,c") << QStringList{u("a"), u("b"), u("c")};
        QTest::newRow("call") << u("f(a, b), c") << QStringList{u("f(a, b)"), u("c")};
        QTest::newRow("bracketed comma") << u("[x, y], z") << QStringList{u("[x, y]"), u("z")};
        QTest::newRow("quoted comma") << u("'x, y' & a, z") << QStringList{u("'x, y' & a"), u("z")};
        QTest::newRow("one") << u("a.[b c] DESC") << QStringList{u("a.[b c] DESC")};
    }

    void listParts()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, parts);
        QCOMPARE(topLevelParts(list), parts);
    }

    // The ref column is an index into the list {a, b, [T]} passed to refOf below, or -1. For
    // example "[t].x" matches "[T]" regardless of case and gives 2. In "a.xdesc", "desc" is not a
    // separate word, so nothing is stripped. An unqualified name or an expression gives -1 even
    // when a direction was removed.
    void sortTerms_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<int>("ref");
        QTest::addColumn<QString>("column");
        QTest::newRow("ascending") << u("b.name ASC") << u("b.name") << false << 1 << u("name");
        QTest::newRow("descending") << u("a.[betr-nr]  desc") << u("a.[betr-nr]") << true << 0 << u("betr-nr");
        QTest::newRow("no direction") << u("[t].x") << u("[t].x") << false << 2 << u("x");
        QTest::newRow("name ending in desc") << u("a.xdesc") << u("a.xdesc") << false << 0 << u("xdesc");
        QTest::newRow("unknown table") << u("q.x") << u("q.x") << false << -1 << QString();
        QTest::newRow("expression") << u("a.x & b.y") << u("a.x & b.y") << false << -1 << QString();
        QTest::newRow("unqualified") << u("x DESC") << u("x") << true << -1 << QString();
    }

    void sortTerms()
    {
        QFETCH(QString, term);
        QFETCH(QString, plain);
        QFETCH(bool, descending);
        QFETCH(int, ref);
        QFETCH(QString, column);
        // Starts desc at the opposite of the expected value, so the comparison shows that
        // withoutDirection wrote the flag in every row instead of leaving it untouched.
        bool desc = !descending;
        QCOMPARE(withoutDirection(term, &desc), plain);
        QCOMPARE(desc, descending);
        QString col;
        // The column name is only meaningful when a reference was found, so it is compared just
        // for rows with ref >= 0.
        QCOMPARE(refOf(plain, {u("a"), u("b"), u("[T]")}, &col), ref);
        if (ref >= 0)
            QCOMPARE(col, column);
    }

    // Each quoted literal becomes "?" and its value, with doubled apostrophes undone. Apostrophes
    // inside [..] or "..." names start no literal, and an unclosed literal leaves the text
    // unchanged with no values. nonAscii is a bit mask with bit i set when value i holds a
    // non-ASCII character: in "two", "Müller*" is value 1, so the mask is 2.
    void literals_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<quint64>("nonAscii");
        QTest::newRow("two") << u("a = 'x' AND b LIKE 'Müller*'") << u("a = ? AND b LIKE ?")
                             << QStringList{u("x"), u("Müller*")} << quint64(2);
        QTest::newRow("doubled apostrophe") << u("a = 'O''Neil'") << u("a = ?") << QStringList{u("O'Neil")}
                                            << quint64(0);
        QTest::newRow("apostrophes in names") << u("[a'b] = 'ä' AND \"c'\" = ''") << u("[a'b] = ? AND \"c'\" = ?")
                                              << QStringList{u("ä"), QString()} << quint64(1);
        QTest::newRow("unclosed") << u("a = 'x") << u("a = 'x") << QStringList() << quint64(0);
        QTest::newRow("none") << u("a = 1") << u("a = 1") << QStringList() << quint64(0);
    }

    void literals()
    {
        QFETCH(QString, criteria);
        QFETCH(QString, shape);
        QFETCH(QStringList, values);
        QFETCH(quint64, nonAscii);
        std::vector<QString> got;
        QCOMPARE(literalsAsParameters(criteria, got), shape);
        QCOMPARE(QStringList(got.begin(), got.end()), values);
        QCOMPARE(nonAsciiValues(got), nonAscii);
    }

    // True when a Len call, in any case and with spaces allowed before the parenthesis, is
    // compared with quoted text. One such comparison among several is enough. A word like "length"
    // is not the function.
    void lenWithText_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<bool>("withText");
        QTest::newRow("text") << u("Len(name) > '3'") << true;
        QTest::newRow("nested") << u("LEN ( Trim(name) ) = '0'") << true;
        QTest::newRow("number") << u("Len(name) > 3") << false;
        QTest::newRow("word only") << u("length = 'x'") << false;
        QTest::newRow("second") << u("Len(a) > 1 AND len(b) <> '2'") << true;
    }

    void lenWithText()
    {
        QFETCH(QString, criteria);
        QFETCH(bool, withText);
        QCOMPARE(lenComparedWithText(criteria), withText);
    }

    // froms lists the starts of the index stretches, one for each way of writing the typed prefix.
    // ASCII letters are folded to small letters, so "Ab" gives just "ab". Other letters bring
    // their case forms and the signs that stand for them, and the ways multiply: "kü" gives 2 × 2
    // = 4. "åω" gives 3 × 3 = 9 and "kkkk" gives 2^4 = 16, and neither is served. A wildcard in
    // the prefix, an unqualified column, a missing star or any further condition also leave the
    // search unserved.
    void prefixWays_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QStringList>("froms"); // empty when the search is not served so
        QTest::newRow("ascii") << u("t.n LIKE 'Ab*'") << QStringList{u("ab")};
        QTest::newRow("umlaut") << u("t.n LIKE 'ä*'") << QStringList{u("ä"), u("Ä")};
        // LIKE takes "İ" for no small letter: its small form is two characters.
        QTest::newRow("i") << u("t.n LIKE 'ri*'") << QStringList{u("ri")};
        QTest::newRow("capital sharp s") << u("t.n LIKE 'ß*'") << QStringList{u("ß"), u("\u1e9e")};
        QTest::newRow("Angstrom sign") << u("t.n LIKE 'å*'") << QStringList{u("\u00e5"), u("\u00c5"), u("\u212b")};
        QTest::newRow("Ohm sign") << u("t.n LIKE 'Ω*'") << QStringList{u("\u03c9"), u("\u03a9"), u("\u2126")};
        QTest::newRow("more than eight ways") << u("t.n LIKE 'åω*'") << QStringList();
        QTest::newRow("k and ü") << u("t.n LIKE 'kü*'") << QStringList{u("kü"), u("kÜ"), u("\u212aü"), u("\u212aÜ")};
        QTest::newRow("too many ways") << u("t.n LIKE 'kkkk*'") << QStringList();
        QTest::newRow("wildcard") << u("t.n LIKE 'ä#*'") << QStringList();
        QTest::newRow("unqualified") << u("n LIKE 'ab*'") << QStringList();
        QTest::newRow("no star") << u("t.n LIKE 'ab'") << QStringList();
        QTest::newRow("more") << u("t.n LIKE 'ab*' AND t.x = 1") << QStringList();
    }

    // Checks that prefixRanges serves exactly the rows with expected starts and that each stretch
    // is half-open. Its end is the start with the last character raised by one, so "ab" ends at
    // "ac", which holds every text beginning "ab".
    void prefixWays()
    {
        QFETCH(QString, criteria);
        QFETCH(QStringList, froms);
        const auto r = prefixRanges(criteria);
        QCOMPARE(r.has_value(), !froms.isEmpty());
        if (!r)
            return;
        QCOMPARE(r->column, u("t.n"));
        QStringList gotFroms;
        for (const auto &[from, to] : r->ranges) {
            gotFroms << from;
            // Each stretch holds every text that starts with its own.
            QCOMPARE(to.size(), from.size());
            QCOMPARE(to.chopped(1), from.chopped(1));
            QCOMPARE(to.back().unicode(), from.back().unicode() + 1);
        }
        QCOMPARE(gotFroms, froms);
    }

    void narrowing_data()
    {
        QTest::addColumn<QString>("wider");
        QTest::addColumn<QString>("narrower");
        QTest::addColumn<bool>("narrows");
        // A search narrows another only on the same column with a prefix that extends the wider
        // one. An unbalanced bracket, or a wider text that is no prefix search, gives false.
        QTest::newRow("longer") << u("t.n LIKE 'ab*'") << u("t.n LIKE 'abc*'") << true;
        QTest::newRow("same") << u("t.n LIKE 'ab*'") << u("t.n LIKE 'ab*'") << true;
        QTest::newRow("shorter") << u("t.n LIKE 'abc*'") << u("t.n LIKE 'ab*'") << false;
        QTest::newRow("other column") << u("t.n LIKE 'ab*'") << u("t.m LIKE 'abc*'") << false;
        QTest::newRow("open bracket") << u("t.n LIKE 'a[b*'") << u("t.n LIKE 'a[bc]*'") << false;
        QTest::newRow("not a search") << u("t.n = 'ab'") << u("t.n LIKE 'abc*'") << false;
    }

    void narrowing()
    {
        QFETCH(QString, wider);
        QFETCH(QString, narrower);
        QFETCH(bool, narrows);
        QCOMPARE(engine::querytext::narrows(wider, narrower), narrows);
    }

    // Single letters whose case forms are irregular, such as final sigma, the ǆ digraph and ÿ,
    // next to plain ASCII letters.
    void prefixWaysHoldWhatLikeMatches_data()
    {
        QTest::addColumn<QString>("typed");
        for (const char *typed : {"a", "i", "k", "s", "ä", "Ü", "ß", "å", "ω", "Σ", "ς", "ǆ", "ÿ"})
            QTest::newRow(typed) << u(typed);
    }

    // Every text that LIKE matches for a typed letter lies in one of the
    // stretches of the case-blind index (ASCII letters folded) that the search
    // looks at; and every way of writing it is one LIKE takes for the letter.
    void prefixWaysHoldWhatLikeMatches()
    {
        QFETCH(QString, typed);
        const auto r = prefixRanges(QStringLiteral("t.n LIKE '%1*'").arg(typed));
        QVERIFY(r);
        // Mirrors the index's keys: only ASCII characters are lowered and every other character
        // stays as it is, which is what the stretch bounds are compared against.
        const auto folded = [](QString s) {
            for (QChar &c : s)
                if (c.unicode() < 0x80)
                    c = c.toLower();
            return s;
        };
        // Each stretch start is itself a text that LIKE accepts for the typed letter.
        for (const auto &[from, to] : r->ranges)
            QVERIFY2(engine::jetLike(typed + QLatin1Char('*'), from), qPrintable(from));
        // Beyond 0xD000 a typed text is not looked up in the index.
        for (char32_t x = 0x20; x < 0xD000; ++x) {
            // Appending "Zz" makes each candidate longer than the one-character prefix, so a match
            // must lie strictly inside a stretch rather than on its bounds. Every x below 0xD000
            // is one UTF-16 unit.
            const QString text = QString(QChar(char16_t(x))) + QStringLiteral("Zz");
            if (!engine::jetLike(typed + QLatin1Char('*'), text))
                continue;
            const QString key = folded(text);
            // QString ordering compares UTF-16 code units, the same order in which the from/to
            // bounds were built.
            const bool held = std::any_of(r->ranges.begin(), r->ranges.end(),
                                          [&](const auto &range) { return range.first <= key && key < range.second; });
            // On failure, names the code point as four hex digits, for example "U+00e4".
            QVERIFY2(held, qPrintable(QStringLiteral("U+%1").arg(quint32(x), 4, 16, QLatin1Char('0'))));
        }
    }
};

// No application object is created, since the tests only call string functions.
QTEST_APPLESS_MAIN(TestQueryText)
#include "tst_querytext.moc"
