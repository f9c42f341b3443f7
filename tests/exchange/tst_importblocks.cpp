// Business blocks, sub-blocks, persons and field conversion, through whole
// transfer files imported into real working databases; and the imported file
// as plain SQLite sees it.

#include "ImportFixture.h"

#include "../engine/PlainSqlite.h"
#include "exchange/ImportSupport.h"

#include <QLocale>

using fixture::PlainSqlite;

// Data-driven Qt tests of the block import. fx is one fixture object reused by every test; init
// and cleanup set it up fresh and tear it down around each test function and each data row, so
// rows written by one test never reach the next.
class TestImportBlocks : public QObject
{
    Q_OBJECT
    ImportFixture fx;

private slots:
    // Runs once before all tests; the German default locale stays in force for the whole run and
    // applies to any locale-dependent conversion the import performs.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }
    void init() { fx.setUp(); }
    // Qt Test still calls cleanup when a failed QCOMPARE returns early, so the fixture is torn
    // down after failures too.
    void cleanup() { fx.tearDown(); }

    // Each row gives a line, the name Upd_9_ExtrFeldInhalt must return and the content
    // Upd_8_ExtrFeldInhalt must return; "kein Name" and "kein Inhalt" are what they return when
    // nothing is found.
    void extractors_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::newRow("field") << "<b-ort>Kiel</b-ort>" << "b-ort" << "Kiel";
        // Blanks around the content are kept, but content made only of blanks counts as none, just
        // like empty content.
        QTest::newRow("blanks kept") << "<b-ort>  Kiel </b-ort>" << "b-ort" << "  Kiel ";
        QTest::newRow("only blanks") << "<b-ort>   </b-ort>" << "b-ort" << "kein Inhalt";
        QTest::newRow("empty") << "<b-ort></b-ort>" << "b-ort" << "kein Inhalt";
        // Content needs a '<' after it, so without an end tag there is none.
        QTest::newRow("no end tag") << "<b-ort>Kiel" << "b-ort" << "kein Inhalt";
        // A start tag's attributes stay in the name, quotes included.
        QTest::newRow("address start") << "<adresse art=\"2\">" << "adresse art=\"2\"" << "kein Inhalt";
        // An end tag's name keeps its slash.
        QTest::newRow("end tag") << "</taetigkeit>" << "/taetigkeit" << "kein Inhalt";
        // Entities are not decoded.
        QTest::newRow("entity stays") << "<b-eintr-name>A &amp; B</b-eintr-name>" << "b-eintr-name" << "A &amp; B";
        QTest::newRow("no tag at all") << "text" << "kein Name" << "kein Inhalt";
        // Traced: the name runs from the first '<' to the next '>' ("c"), and the content from the
        // first '>' to the next '<' ("b"), even when that '>' comes before the '<'.
        QTest::newRow("'>' before the first '<'") << "a>b<c>d</c>" << "c" << "b";
        // Without any '<', the name is everything before the '>'.
        QTest::newRow("'>' without '<'") << "ab>cd" << "ab" << "kein Inhalt";
        // The name stops only at '>', so it is "a<b"; "c" has no '<' after it, so there is no
        // content.
        QTest::newRow("'<' inside the name") << "<a<b>c" << "a<b" << "kein Inhalt";
        // Content that equals the marker itself cannot be told apart from no content.
        QTest::newRow("content is the marker") << "<b-ort>kein Inhalt</b-ort>" << "b-ort" << "kein Inhalt";
    }
    // Checks the two extractors and elementOf against the same row; the flags named and filled are
    // mapped to the markers, so one table serves all three.
    void extractors()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(QString, content);
        QCOMPARE(Upd_9_ExtrFeldInhalt(line), name);
        QCOMPARE(Upd_8_ExtrFeldInhalt(line), content);
        // The block procedures take a line apart once, without copies.
        const exchange::detail::Element e = exchange::detail::elementOf(line);
        QCOMPARE(e.named ? e.name.toString() : QStringLiteral("kein Name"), name);
        QCOMPARE(e.filled ? e.content.toString() : QStringLiteral("kein Inhalt"), content);
    }

    // Date columns get YYYYMMDD turned into DD.MM.YYYY; the rows pin the special values, and a
    // non-date column keeps the value as written.
    void dates_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::newRow("YYYYMMDD") << element("tk-beginn", "20240131") << "tk-beginn" << "31.01.2024";
        // 88888888 and 99999999 are stored as the words unbekannt and unbegrenzt, not as dates.
        QTest::newRow("unbekannt") << element("tk-beginn", "88888888") << "tk-beginn" << "unbekannt";
        QTest::newRow("unbegrenzt") << element("tk-ende", "99999999") << "tk-ende" << "unbegrenzt";
        // A four-character value is taken as a year alone and stored with two leading dots.
        QTest::newRow("four characters") << element("tk-beginn", "2024") << "tk-beginn" << "..2024";
        // The element name is matched regardless of letter case: TK-Ende fills tk-ende and is
        // converted.
        QTest::newRow("other letter case") << element("TK-Ende", "20231201") << "tk-ende" << "01.12.2023";
        QTest::newRow("no date column") << element("tk-schl", "20240131") << "tk-schl" << "20240131";
    }
    void dates()
    {
        QFETCH(QString, line);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        // The date line sits inside a taetigkeit sub-block, and an upper-case BETR-ENDE follows
        // that sub-block, so the test also shows that the business's own fields are read and
        // converted again after the sub-block ends.
        fx.importBusinesses(
            {business("1", "0", item("taetigkeiten", item("taetigkeit", {line})) << element("BETR-ENDE", "19991231"))});
        // The column name from the data row goes into the query in square brackets, since names
        // such as tk-beginn contain hyphens.
        QCOMPARE(fx.values("SELECT [" + column + "] FROM betrieb_taetigkeit"), QStringList{stored});
        QCOMPARE(fx.values("SELECT [betr-ende] FROM betrieb"), QStringList{"31.12.1999"});
    }

    void overlongValueIsCutAndLogged()
    {
        // 160 characters go into b-eintr-name, which must keep the first 150; the log must hold
        // code 3163 once, the German notice, and the full value as it came in.
        const QString name = QString(160, QLatin1Char('x'));
        fx.importBusinesses({business("1", "0", {element("b-eintr-name", name)})});
        QCOMPARE(fx.values("SELECT [b-eintr-name] FROM betrieb"), QStringList{QString(150, QLatin1Char('x'))});
        QCOMPARE(fx.logged(3163), 1);
        QVERIFY(fx.log().contains("Feld zu klein für Datenmenge, Inhalt wurde gekürzt!"));
        QVERIFY(fx.log().contains("b-eintr-name = " + name));
    }

    void unknownElement_data()
    {
        QTest::addColumn<bool>("last");
        QTest::newRow("first") << false;
        QTest::newRow("last element of the business") << true;
    }
    void unknownElement()
    {
        QFETCH(bool, last);
        QStringList body{element("b-eintr-name", "Bäckerei")};
        // Inserting at 0 puts the unknown element before b-eintr-name; inserting at 1 makes it the
        // business's last element.
        body.insert(last ? 1 : 0, element("kein-feld", "1"));
        fx.importBusinesses({business("1", "0", body)});
        // The known field is stored either way and the unknown one is logged once with code 3265,
        // so skipping it does not stop the block.
        QCOMPARE(fx.values("SELECT [b-eintr-name] FROM betrieb"), QStringList{"Bäckerei"});
        QCOMPARE(fx.logged(3265), 1);
    }

    // A row whose last element cannot be written keeps what was written
    // before it (the earlier rows of the business are already deleted).
    void failedLastFieldKeepsRow()
    {
        Declare &g = G();
        const QString path = g.Datei_DB_Daten;
        // The working database is closed and its file released so the test can open it directly
        // and add an INTEGER column anzahl; the file is released again before DB_Load reopens it
        // for the import.
        DB_Close();
        engine::releaseFile(path);
        engine::Database::open(path)->execute("ALTER TABLE betrieb ADD COLUMN [anzahl] INTEGER");
        engine::releaseFile(path);
        DB_Load();
        // "viele" cannot be written into the INTEGER column, and anzahl is the row's last element.
        fx.importBusinesses({business("1", "0", {element("b-eintr-name", "A"), element("anzahl", "viele")})});
        // The row survives with A and a Null anzahl, and code 13 is logged once.
        QCOMPARE(fx.values("SELECT [b-eintr-name] || '/' || coalesce([anzahl], '<Null>') FROM betrieb"),
                 QStringList{"A/<Null>"});
        QCOMPARE(fx.logged(13), 1);
    }

    void subBlocksGetBusinessKeys()
    {
        // Business 7 with history 2 holds three kinds of sub-block; the second taetigkeit has only
        // blanks in tk-schl, which counts as no content, so it leaves no row.
        fx.importBusinesses({business(
            "7", "2",
            item("meld-gruende-sonst", item("meld-grund-sonst", {element("meld-grund-sonst-text", "Umzug")})) +
                item("taetigkeiten", item("taetigkeit", {element("tk-schl", "47")}) +
                                         item("taetigkeit", {element("tk-schl", "  ")})) +
                item("b-erlaubnisse", item("b-erlaubnis", {element("b-erl-art", "§34c")})))});
        // Each sub-row carries betr-nr and betr-hist-nr of the enclosing business, though the
        // sub-block elements hold no keys.
        QCOMPARE(fx.values("SELECT [betr-nr] || '/' || [betr-hist-nr] || '/' || [tk-schl] FROM betrieb_taetigkeit"),
                 QStringList{"7/2/47"});
        QCOMPARE(fx.values("SELECT [betr-hist-nr] || [meld-grund-sonst-text] FROM betrieb_meldgrundsonst"),
                 QStringList{"2Umzug"});
        QCOMPARE(fx.values("SELECT [b-erl-art] FROM betrieb_erlaubnis"), QStringList{"§34c"});
        QCOMPARE(fx.count("betrieb"), 1);
    }

    void addresses_data()
    {
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<QStringList>("rows");
        // An empty address list still gives one address row, with kind 1 and a Null place, keyed
        // to business 5 history 0.
        QTest::newRow("empty list") << QStringList{"<adressen>", "</adressen>", element("b-eintr-name", "A")} << QStringList{"5/0/1/<Null>"};
        // The art attribute of the start tag is ignored; the kind stored is 3, from b-adr-art.
        QTest::newRow("kind from element, not attribute")
            << item("adressen", item("adresse art=\"2\"", {element("b-adr-art", "3"), element("b-ort", "Kiel")}))
            << QStringList{"5/0/3/Kiel"};
    }
    void addresses()
    {
        QFETCH(QStringList, body);
        QFETCH(QStringList, rows);
        fx.importBusinesses({business("5", "0", body)});
        QCOMPARE(fx.values("SELECT [betr-nr] || '/' || [betr-hist-nr] || '/' || [b-adr-art] || '/' || "
                           "coalesce([b-ort], '<Null>') FROM betrieb_adresse"), rows);
    }

    void subBlockWithoutEndLine_data()
    {
        QTest::addColumn<QStringList>("body");
        // Sub-blocks that are never closed before the business ends: an activity block, and an
        // address list that is the business's last line.
        QTest::newRow("activity") << QStringList{element("b-eintr-name", "A"), "<taetigkeiten>", "<taetigkeit>",
                                                 element("tk-schl", "1")};
        QTest::newRow("address list as last line") << QStringList{element("b-eintr-name", "A"), "<adressen>"};
    }
    void subBlockWithoutEndLine()
    {
        QFETCH(QStringList, body);
        fx.importBusinesses({business("1", "0", body), business("2", "0", {element("b-eintr-name", "B")})});
        // Each row must give exactly one runtime error 9 box, drop the broken business 1 wholly,
        // still import business 2 after it, and log code 9 once.
        const QStringList errors = fx.boxes().filter("Laufzeitfehler Nr. 9 ''Index außerhalb des gültigen Bereichs''");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(fx.values("SELECT [betr-nr] FROM betrieb"), QStringList{"2"});
        QCOMPARE(fx.logged(9), 1);
    }

    void persons()
    {
        // Builds a person block; p-funktion is left out when funktion is empty.
        const auto person = [](const QString &nr, const QString &art, const QString &funktion, const QString &name) {
            QStringList l{"<person>"};
            if (!funktion.isEmpty())
                l << element("p-funktion", funktion);
            l << element("p-eintr-datum", "20200101") << element("pers-nr", nr) << element("p-art", art)
              << element("fam-name", name) << "</person>";
            return l;
        };
        // Legal form 210 has typ "P" in Rechtsformen, 170 has "E".
        QStringList body{element("b-rechtsform", "210"), "<personen>"};
        // Ten persons in business 1 at positions 1 to 10: N1 comes twice, kein has the unknown
        // kind XX, the eighth has an empty pers-nr, the ninth has none, and N3 has a lower-case
        // kind and no function.
        body << person("N0", "NP", "2", "Vorn") << person("J1", "JP", "4", "") << person("N1", "NP", "2", "Erst")
             << person("J2", "JP", "3", "") << person("N2", "NP", "2", "") << person("N1", "NP", "2", "Zweit")
             << person("kein", "XX", "1", "") << QStringList{"<person>", element("pers-nr", ""), "</person>"}
             << QStringList{"<person>", element("p-art", "JP"), element("fam-name", "Ohne"), "</person>"}
             << person("N3", "np", "", "") << "</personen>";
        QStringList other{element("b-rechtsform", "170"), "<personen>"};
        other << person("J9", "JP", "3", "") << person("N9", "NP", "2", "") << "</personen>";
        fx.importBusinesses({business("1", "0", body), business("2", "0", other)});

        // Traced against the expected rows: bez-sort-nr is the position in the list, so the
        // duplicate N1 (6) and the two persons without a number (8, 9) leave gaps. N0, before any
        // legal person, gets an empty pers-nr-jp; J1 and kein get Null; every later person of
        // business 1, J2 and N3 included, gets J1. In business 2, N9 gets J9.
        QCOMPARE(fx.values("SELECT [bez-betr-nr] || ':' || [bez-sort-nr] || ':' || [bez-pers-nr] || ':' || "
                           "coalesce([pers-nr-jp], '<Null>') || ':' || [p-funktion] || ':' || [p-eintr-datum] "
                           "FROM beziehung_betrieb_person ORDER BY rowid"),
                 (QStringList{"1:1:N0::2:01.01.2020", "1:2:J1:<Null>:4:01.01.2020", "1:3:N1:J1:2:01.01.2020",
                              "1:4:J2:J1:3:01.01.2020", "1:5:N2:J1:2:01.01.2020", "1:7:kein:<Null>:1:01.01.2020",
                              "1:10:N3:J1::01.01.2020", "2:1:J9:<Null>:3:01.01.2020", "2:2:N9:J9:2:01.01.2020"}));
        // The second occurrence of a person replaces the first one's row.
        QCOMPARE(fx.values("SELECT [fam-name] FROM person WHERE [pers-nr] = 'N1'"), QStringList{"Zweit"});
        // Nine rows: N0, J1, N1, J2, N2, kein and N3 of business 1, and J9 and N9 of business 2;
        // neither numberless person gets one.
        QCOMPARE(fx.count("person"), 9);
        // A person without any pers-nr element leaves no row nobody could reach, only its log record.
        QCOMPARE(fx.count("person", "[pers-nr] Is Null OR [fam-name] = 'Ohne'"), 0);
        // The log holds this notice exactly once, although two persons lack a number.
        QCOMPARE(fx.log().count("Person ohne Personennummer"), 1);
    }

    void personNestedRows()
    {
        QStringList person{element("pers-nr", "P1"), element("p-art", "NP")};
        // P1 has one nationality, two permits and a craft card block whose inner end line is
        // missing; fam-name follows after the card list.
        person << item("staatsangehoerigkeiten", item("staatsangehoerigkeit", {element("staat-text", "deutsch"),
                                                                               element("staat-schl", "000")}))
               << item("p-erlaubnisse", item("p-erlaubnis", {element("p-erl-art", "A")}) +
                                            item("p-erlaubnis", {element("p-erl-art", "B")}))
               << "<p-handwerkskarten>" << "<p-handwerkskarte>" << element("p-hwk-art", "H") << "</p-handwerkskarten>"
               << element("fam-name", "Nach");
        fx.importBusinesses({business("3", "0", item("personen", item("person", person)))});
        // Nested rows carry the person's number, and permits also carry the business number 3.
        QCOMPARE(fx.values("SELECT [pers-nr] || [staat-text] || [staat-schl] FROM person_staatsang"),
                 QStringList{"P1deutsch000"});
        QCOMPARE(fx.values("SELECT [pers-nr] || [betr-nr] || [p-erl-art] FROM person_erlaubnis ORDER BY rowid"),
                 (QStringList{"P13A", "P13B"}));
        // A craft card without its end line ends with the person block.
        QCOMPARE(fx.values("SELECT [pers-nr] || [p-hwk-art] FROM person_handwerkskarte"), QStringList{"P1H"});
        // The missing end line is logged once with code 9, yet the person, its link and the card
        // row are kept.
        QCOMPARE(fx.logged(9), 1);
        QCOMPARE(fx.count("person"), 1);
        QCOMPARE(fx.count("beziehung_betrieb_person"), 1);
    }

    // Persons are replaced per person; their permits per business.
    void personReimport()
    {
        // One file: business nr with history 0, and person P1 holding one permit.
        const auto file = [](const QString &nr, const QString &permit) {
            return business(nr, "0", item("personen", item("person", QStringList{element("pers-nr", "P1"), element("p-art", "NP")} +
                                                        item("p-erlaubnisse", item("p-erlaubnis", {element("p-erl-art", permit)})))));
        };
        fx.importBusinesses({file("1", "A"), file("2", "B")});
        // Re-importing business 1 alone with permit C replaces A, while B of business 2 stays; P1
        // keeps one person row and one link per business.
        fx.importBusinesses({file("1", "C")});
        QCOMPARE(fx.values("SELECT [betr-nr] || [p-erl-art] FROM person_erlaubnis ORDER BY [betr-nr]"),
                 (QStringList{"1C", "2B"}));
        QCOMPARE(fx.count("person"), 1);
        QCOMPARE(fx.count("beziehung_betrieb_person"), 2);
    }

    // A person twice in one business: the second occurrence takes the
    // permits and craft cards the first one wrote for this business, and
    // finds its link row, also when its number differs in letter case only.
    void personTwiceInABusiness_data()
    {
        // The two pers-nr values used in one business: identical, differing only in letter case,
        // or holding a non-ASCII letter.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("same number") << "P1" << "P1";
        QTest::newRow("letter case") << "P1" << "p1";
        QTest::newRow("beyond ASCII") << QStringLiteral("Ü1") << QStringLiteral("Ü1");
    }
    void personTwiceInABusiness()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const auto person = [](const QString &nr, const QString &tag) {
            return item("person", QStringList{element("p-funktion", "2"), element("pers-nr", nr), element("p-art", "NP")} +
                                      item("p-erlaubnisse", item("p-erlaubnis", {element("p-erl-art", tag)})) +
                                      item("p-handwerkskarten", item("p-handwerkskarte", {element("p-hwk-art", tag)})));
        };
        // Both occurrences of the person sit in one personen block of business 5, tagged A and B.
        fx.importBusinesses({business("5", "0", item("personen", person(first, "A") + person(second, "B")))});
        // Only the second occurrence's B rows remain, stored under the second number as written;
        // the link row keeps the first number and sort position 1, and there is one person row.
        QCOMPARE(fx.values("SELECT [pers-nr] || [p-erl-art] FROM person_erlaubnis"), QStringList{second + "B"});
        QCOMPARE(fx.values("SELECT [pers-nr] || [p-hwk-art] FROM person_handwerkskarte"), QStringList{second + "B"});
        QCOMPARE(fx.values("SELECT [bez-pers-nr] || '/' || [bez-sort-nr] FROM beziehung_betrieb_person"),
                 QStringList{first + "/1"});
        QCOMPARE(fx.count("person"), 1);
    }

    // A new version of a business that leaves a person out takes that
    // person's permits, craft cards and link row of this business along;
    // what the person holds for another business stays.
    void reimportWithoutAPerson_data()
    {
        // struktur goes into the transfer file's header; hist is the history number of business
        // 1's second version.
        QTest::addColumn<QString>("struktur");
        QTest::addColumn<QString>("hist"); // of the new version; the first one has "1"
        QTest::addColumn<QStringList>("links");
        QTest::newRow("business-related") << "BETRIEBSBEZOGEN" << "1" << QStringList{"1/1/P1", "2/1/P2"};
        QTest::newRow("business-related, next history number")
            << "BETRIEBSBEZOGEN" << "2" << QStringList{"1/2/P1", "2/1/P2"};
        QTest::newRow("report-related") << "MELDUNGSBEZOGEN" << "1" << QStringList{"1/1/P1", "2/1/P2"};
        // The earlier history row keeps its links; permits and cards belong to the business number.
        QTest::newRow("report-related, next history number")
            << "MELDUNGSBEZOGEN" << "2" << QStringList{"1/1/P1", "1/1/P2", "1/2/P1", "2/1/P2"};
    }
    void reimportWithoutAPerson()
    {
        QFETCH(QString, struktur);
        QFETCH(QString, hist);
        QFETCH(QStringList, links);
        // A person with one nationality, plus one permit and one craft card that are both named by
        // what.
        const auto person = [](const QString &nr, const QString &what, const QString &staat) {
            return item("person", QStringList{element("p-funktion", "2"), element("pers-nr", nr), element("p-art", "NP")} +
                                      item("staatsangehoerigkeiten", item("staatsangehoerigkeit", {element("staat-text", staat),
                                                                                               element("staat-schl", "000")})) +
                                      item("p-erlaubnisse", item("p-erlaubnis", {element("p-erl-art", what)})) +
                                      item("p-handwerkskarten", item("p-handwerkskarte", {element("p-hwk-art", what)})));
        };
        // A business block named after its number, holding the given persons in one list.
        const auto withPersons = [](const QString &nr, const QString &h, const QList<QStringList> &persons) {
            QStringList body{element("b-eintr-name", "Betrieb " + nr), "<personen>"};
            for (const QStringList &p : persons)
                body << p;
            return business(nr, h, body << "</personen>");
        };
        // TransferText builds the whole file text; struktur is set once, and both imports use it.
        TransferText t;
        t.struktur = struktur;
        t.businesses = {withPersons("1", "1", {person("P1", "A", "deutsch"), person("P2", "X", "dänisch")}),
                        withPersons("2", "1", {person("P2", "Y", "dänisch")})};
        // First import: P1 and P2 in business 1, and P2 again in business 2, giving three links,
        // three permits and three cards.
        fx.import(t.text());
        QCOMPARE(fx.count("beziehung_betrieb_person"), 3);
        QCOMPARE(fx.count("person_erlaubnis"), 3);
        QCOMPARE(fx.count("person_handwerkskarte"), 3);

        // Second import: only business 1, now without P2.
        t.businesses = {withPersons("1", hist, {person("P1", "C", "deutsch")})};
        fx.import(t.text());
        // The import takes over the structure word from the file's header.
        QCOMPARE(G().Datenart_aktuell.toString(), struktur);
        QCOMPARE(fx.values("SELECT [bez-betr-nr] || '/' || [bez-betr-hist-nr] || '/' || [bez-pers-nr] "
                           "FROM beziehung_betrieb_person ORDER BY 1"),
                 links);
        // In every row, P2's permit X of business 1 is gone and Y of business 2 stays, even where
        // the earlier history row keeps P2's link.
        QCOMPARE(fx.values("SELECT [pers-nr] || '/' || [betr-nr] || '/' || [p-erl-art] FROM person_erlaubnis "
                           "ORDER BY 1"),
                 (QStringList{"P1/1/C", "P2/2/Y"}));
        QCOMPARE(fx.values("SELECT [pers-nr] || '/' || [betr-nr] || '/' || [p-hwk-art] FROM person_handwerkskarte "
                           "ORDER BY 1"),
                 (QStringList{"P1/1/C", "P2/2/Y"}));
        // The person rows themselves are kept: P2 still belongs to business 2.
        QCOMPARE(fx.values("SELECT person.[pers-nr] || '/' || [staat-text] FROM person INNER JOIN person_staatsang "
                           "ON person.[pers-nr] = person_staatsang.[pers-nr] ORDER BY 1"),
                 (QStringList{"P1/deutsch", "P2/dänisch"}));
        // The whole run must log nothing.
        QCOMPARE(fx.log(), QString());
    }

    // Blocks without a business number must not delete each other's rows.
    void keylessBlocks()
    {
        // A business with an empty betr-nr, whose name and activity are the same letter.
        const auto keyless = [](const QString &name) {
            return business("", "0", QStringList{element("b-eintr-name", name)} +
                                         item("taetigkeiten", item("taetigkeit", {element("tk-schl", name)})));
        };
        fx.importBusinesses({keyless("A")});
        fx.importBusinesses({keyless("B")});
        // Each import keeps its block: the second keyless business replaces neither the first's
        // betrieb row nor its activity.
        QCOMPARE(fx.values("SELECT [b-eintr-name] FROM betrieb ORDER BY rowid"), (QStringList{"A", "B"}));
        QCOMPARE(fx.values("SELECT [tk-schl] FROM betrieb_taetigkeit ORDER BY rowid"), (QStringList{"A", "B"}));
        // The missing number is logged.
        QVERIFY(fx.log().contains("Betrieb ohne Betriebsnummer"));
    }

    void wholeBusinessOnOneLine()
    {
        fx.importBusinesses({business("1", "0", {element("b-eintr-name", "A")})});
        // Same business number 1, but the whole block is on one line ending in '\n'.
        fx.importBusinesses({"<betrieb><betr-nr>1</betr-nr><b-eintr-name>B</b-eintr-name></betrieb>\n"});
        // Only the row from the first import exists, still named A.
        QCOMPARE(fx.values("SELECT [b-eintr-name] FROM betrieb"), QStringList{"A"});
    }

    // After an import through the menu's path, compactions between the pieces
    // included, the working file and its compacted copy open, check and answer
    // queries in any SQLite tool, with nothing of the engine loaded.
    void importedFileNeedsNoEngine()
    {
        TransferText t;
        // Three businesses whose names hold non-ASCII letters and a trailing blank, and a person
        // with a non-ASCII family name; the checks below expect three address rows.
        t.businesses = threeBusinesses("Gärtnerei Öztürk ", "Lübeck", {element("fam-name", "Weiß")});
        // The text is built first so the piece size can come from it: its length plus one per '\n'
        // counts each line break as two characters, and dividing by 12 and adding 1 gives pieces
        // of about a twelfth. For example, 1200 characters with 100 line breaks give 1300 / 12 + 1
        // = 109.
        const QString text = t.text();
        // Small pieces, so that the import compacts the file between them.
        exchange::setPieceSize((text.size() + text.count('\n')) / 12 + 1);
        fx.import(text);
        // The status events must show that at least one compaction ran during the import.
        QVERIFY(!fx.events.filter("status:Datenbankkomprimierung").isEmpty());
        QCOMPARE(fx.count("betrieb"), 3);
        const QString work = G().Datenbank_Daten->path();
        const QString org = G().Datenbank_Org->path();
        const QString copy = work + QStringLiteral(".copy");
        // The fixture is torn down but the files are kept, so the working file is closed yet still
        // on disk; a compacted copy is then made beside it.
        fx.tearDownKeepingFiles();
        engine::compactDatabase(work, copy);

        // Each file, including the one behind Datenbank_Org, must open in PlainSqlite with no
        // complaint.
        for (const QString &path : {work, copy, org}) {
            PlainSqlite plain(path);
            QCOMPARE(plain.complaint(), QString());
        }
        // Only the working file and its copy are queried for data; the expected name shows the
        // given prefix followed by the business number, and the join must find the person linked
        // to business 102.
        for (const QString &path : {work, copy}) {
            PlainSqlite plain(path);
            QCOMPARE(plain.rows("SELECT count(*) FROM betrieb_adresse"), QStringList{"3"});
            QCOMPARE(plain.rows("SELECT [b-eintr-name] FROM betrieb WHERE [betr-nr] = '101'"),
                     QStringList{"Gärtnerei Öztürk 101"});
            QCOMPARE(plain.rows("SELECT p.[fam-name] FROM person p JOIN beziehung_betrieb_person b "
                                "ON b.[bez-pers-nr] = p.[pers-nr] WHERE b.[bez-betr-nr] = '102'"),
                     QStringList{"Weiß"});
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot; since the class is declared in
// this .cpp, its moc output is included at the end.
QTEST_MAIN(TestImportBlocks)
#include "tst_importblocks.moc"
