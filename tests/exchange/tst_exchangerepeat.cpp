// What a faster import or export must not change: importing a file again
// leaves the very rows the first import stored, and the export writes the
// very bytes it has always written for the same database. And what the
// export writes, the import reads back: a database exported, emptied and
// filled again from the file holds the same rows.

#include "tst_exportfixture.h"

#include <QLocale>

namespace {

// The export files the program wrote for the database of fill(), kept in
// the source tree. PLOXA_WRITE_EXPORT_FILES=<dir> writes them there instead.
const QString kExpected = QStringLiteral(PLOXA_TEST_DATA_DIR "/");

// Wraps the lines in a person item: function, a fixed entry date, number and kind come first as
// the key lines, and any further lines follow them inside the same item.
QStringList person(const QString &pers, const QString &art, const QString &funktion, const QStringList &more = {})
{
    return item("person", QStringList{element("p-funktion", funktion), element("p-eintr-datum", "20190101"),
                                      element("pers-nr", pers), element("p-art", art)} + more);
}

// Businesses with every kind of sub-block: histories, an empty address list,
// a person in two businesses, a person twice in one business, nationalities,
// permits and craft cards with and without business number, dates and the
// two date words, a value longer than its column. The sole trader's keys
// may be given.
QStringList businesses(const QString &soleNr = "200", const QString &soleHist = "1")
{
    // Business 100 is written twice, once for each history, and the sole trader is written last,
    // so the file holds three business blocks.
    QStringList out;
    // Both histories share one body, with two differences: history 1 gets a real end date and a
    // second entry for N1, while history 2 gets the other end value.
    for (const QString &hist : {QStringLiteral("1"), QStringLiteral("2")}) {
        QStringList body{element("b-eintr-name", "Müller & Söhne " + hist), element("b-rechtsform", "GMBH"),
                         element("anzeige-datum", "20200102"), element("betr-ende", hist == "1" ? "20211231" : "99999999")};
        // The start tags carry an art attribute, which item() leaves out of the end tag. The
        // location address (kind 1) and an e-mail address (kind 3) go in the same list.
        body << item("adressen", item("adresse art=\"1\"", {element("b-adr-art", "1"), element("b-strasse", "Hauptstraße"),
                                                             element("b-ort", "Kiel")}) +
                                     item("adresse art=\"3\"", {element("b-adr-art", "3"), element("b-email", "info@mueller.de")}))
             << item("taetigkeiten", item("taetigkeit", {element("tk-schl", "10.71"), element("tk-beginn", "88888888")}))
             << item("b-erlaubnisse", item("b-erlaubnis", {element("b-erl-art", "§ 34c")}))
             << item("b-handwerkskarten", item("b-handwerkskarte", {element("b-hwk-schl", "0815")}))
             << item("meld-gruende-sonst", item("meld-grund-sonst", {element("meld-grund-sonst-text", "Übernahme")}))
             << "<personen>" << person("J1", "JP", "1", {element("p-eintr-name", "Müller Holding AG")});
        // "<personen>" was pushed as a plain line above, so N1 is added as a bare person item. It
        // carries a nationality, a permit and a craft card, one of each sub-list.
        body += person("N1", "NP", "3",
                       QStringList{element("fam-name", "Müller"), element("geb-datum", "19601009")} +
                           item("staatsangehoerigkeiten", item("staatsangehoerigkeit", {element("staat-text", "deutsch"),
                                                                                        element("staat-schl", "000")})) +
                           item("p-erlaubnisse", item("p-erlaubnis", {element("p-erl-art", "Makler")})) +
                           item("p-handwerkskarten", item("p-handwerkskarte", {element("p-hwk-schl", "B1")})));
        // Only in history 1 does N1 appear a second time, so that one business holds the same
        // person twice.
        if (hist == "1")
            body += person("N1", "NP", "3", {element("fam-name", "Müller"), element("vornamen", "Jürgen")});
        // This closes the list opened by the plain "<personen>" line. business() then puts the
        // municipality key and the two number keys in front.
        out << business("100", hist, body << "</personen>");
    }
    // The 200-character name is the value longer than its column; reimportKeepsTheRows expects
    // exactly one log record of it per import. The empty address list is written as bare start and
    // end tags.
    QStringList sole{element("b-eintr-name", QString(200, QLatin1Char('x'))), "<adressen>", "</adressen>"};
    // N1 also stands under business 100, so it is the person held by two businesses.
    sole << item("personen", person("N1", "NP", "4") + person("N2", "NP", "4", {element("fam-name", "Jensen")}));
    out << business(soleNr, soleHist, sole);
    return out;
}

} // namespace

// Each slot runs on a fresh fixture directory, because init sets fx up before every test function
// and cleanup tears it down after.
class TestExchangeRepeat : public QObject
{
    Q_OBJECT
    ExportFixture fx;

    // Businesses with every kind of row and the values the export cleans.
    void fill()
    {
        // Leading and trailing blanks, semicolons, angle brackets, a CR LF and both kinds of quote
        // are values the export has to clean. The date words stand in for dates.
        fx.business("100", "1", {{"b-eintr-name", " ;Müller <&> Söhne; "}, {"b-rechtsform", "GMBH"},
                                 {"anzeige-datum", "01.02.2020"}, {"betr-ende", "unbegrenzt"},
                                 {"b-bemerkung", "eins\r\nzwei; 'drei' \"vier\""}, {"b-gew-zusatz", ";"},
                                 {"schluesselfeld", "K/1"}});
        fx.business("100", "2", {{"b-eintr-name", "Müller"}, {"meld-datum", "unbekannt"}, {"schluesselfeld", "K/1"}});
        // Both histories get the same sub-rows, so a per-history mistake in the export shows up as
        // a changed byte.
        for (const QString h : {"1", "2"}) {
            fx.sub("betrieb_adresse", "100", h, {{"b-adr-art", "1"}, {"b-strasse", "Hauptstraße"}, {"b-plz", " 24103"}, {"b-ort", "Kiel"}});
            fx.sub("betrieb_adresse", "100", h, {{"b-adr-art", " 3"}, {"b-email", "a@b.de"}});
            // Kind 7 is an address kind the import does not take; cleanedValuesReadBackCleaned
            // shows how such a row reads back.
            fx.sub("betrieb_adresse", "100", h, {{"b-adr-art", "7"}, {"b-ort", "Nirgends"}});
            fx.sub("betrieb_taetigkeit", "100", h, {{"tk-schl", "10.71"}, {"tk-beginn", "unbekannt"}, {"tk-ende", "31.12.2030"}});
            fx.sub("betrieb_erlaubnis", "100", h, {{"b-erl-datum", "15.03.2019"}, {"b-erl-art", "§ 34c"}});
            fx.sub("betrieb_handwerkskarte", "100", h, {{"b-hwk-schl", "0815"}});
            fx.sub("betrieb_meldgrundsonst", "100", h, {{"meld-grund-sonst-text", "Übernahme"}});
        }
        // Links out of order, one to a person that is not there.
        fx.link("100", "1", "N1", "10", {{"p-funktion", " 3"}, {"p-austr-datum", "unbekannt"}, {"pers-nr-jp", "J1"}});
        fx.link("100", "1", "J1", "9", {{"p-funktion", "1"}, {"p-eintr-datum", "01.01.2019"}});
        // X9 gets no person row, so the export meets a link whose person is not there.
        fx.link("100", "1", "X9", "1", {{"p-funktion", "2"}});
        fx.link("100", "2", "N1", "1", {{"p-funktion", "3"}});
        fx.row("person", {{"pers-nr", "J1"}, {"p-art", "JP"}, {"p-eintr-name", "Holding <AG>"}});
        // The same number twice: the one with the larger p-art is written.
        fx.row("person", {{"pers-nr", "N1"}, {"p-art", "JP"}, {"fam-name", "Erster"}});
        fx.row("person", {{"pers-nr", "N1"}, {"p-art", "NP"}, {"fam-name", "Müller"}, {"geb-datum", "09.10.1960"}});
        fx.row("person_staatsang", {{"pers-nr", "N1"}, {"staat-text", " deutsch "}, {"staat-schl", "000"}});
        fx.row("person_staatsang", {{"pers-nr", "N1"}, {"staat-text", "dänisch"}, {"staat-schl", "126"}});
        fx.row("person_erlaubnis", {{"pers-nr", "N1"}, {"betr-nr", "100"}, {"p-erl-datum", "05.05.2015"}, {"p-erl-art", "A"}});
        // Permits with an empty business number, and with the number of another business, stand
        // beside the one tied to 100.
        fx.row("person_erlaubnis", {{"pers-nr", "N1"}, {"betr-nr", ""}, {"p-erl-art", "für alle"}});
        fx.row("person_erlaubnis", {{"pers-nr", "N1"}, {"betr-nr", "200"}, {"p-erl-art", "anderer Betrieb"}});
        fx.row("person_handwerkskarte", {{"pers-nr", "N1"}, {"betr-nr", "100"}, {"p-hwk-schl", "B1"}});
        // The municipality key has a leading blank and only seven characters.
        fx.business("200", "1", {{"gem-kz", " 0100200"}, {"b-eintr-name", "Kiosk Ærø"}, {"schluesselfeld", "K2"}});
        fx.link("200", "1", "N1", "1", {{"p-funktion", "4"}});
        // A business with no sub-rows and no links.
        fx.business("300", "1", {{"b-eintr-name", "Leer"}});
    }

    // Businesses with every kind of row, as an import would have stored them
    // (the link rows' sort numbers, represented persons and empty dates included).
    void fillAsImported(const QStringList &histories)
    {
        // Only the last history is left open, with a Null end date; the earlier ones end on
        // 31.12.2021. The entry date puts the history into the month, so h "2" gives "01.02.2020".
        for (const QString &h : histories) {
            fx.business("100", h, {{"b-eintr-name", "Müller & Söhne GmbH"}, {"b-rechtsform", "GMBH"},
                                   {"anzeige-datum", "01.0" + h + ".2020"}, {"betr-ende", h == histories.last() ? QVariant() : QVariant("31.12.2021")},
                                   {"b-bemerkung", "Hinweis: 'Zeile' \"zwei\""}, {"schluesselfeld", "K1"}});
            fx.sub("betrieb_adresse", "100", h, {{"b-adr-art", "1"}, {"b-strasse", "Hauptstraße"}, {"b-hausnr-von", "7a"},
                                                 {"b-plz", "24103"}, {"b-ort", "Kiel"}});
            fx.sub("betrieb_adresse", "100", h, {{"b-adr-art", "3"}, {"b-email", "info@mueller.de"}});
            fx.sub("betrieb_taetigkeit", "100", h, {{"tk-schl", "10.71"}, {"tk-schwerp", "1"}, {"tk-beginn", "unbekannt"},
                                                    {"tk-ende", "unbegrenzt"}, {"tk_hwk_id", "H-1"}});
            fx.sub("betrieb_erlaubnis", "100", h, {{"b-erl-datum", "15.03.2019"}, {"b-erl-art", "§ 34c"}});
            fx.sub("betrieb_handwerkskarte", "100", h, {{"b-hwk-schl", "0815"}, {"b-hwk-datum", "02.02.2002"}});
            fx.sub("betrieb_meldgrundsonst", "100", h, {{"meld-grund-sonst-text", "Übernahme"}});
            // Empty strings stand where the import stores empty dates, and the sort numbers 1 and
            // 2 follow the order of the persons in the block.
            fx.link("100", h, "J1", "1", {{"p-funktion", "1"}, {"p-eintr-datum", "01.01.2019"}, {"p-austr-datum", ""}});
            fx.link("100", h, "N1", "2", {{"p-funktion", "3"}, {"p-eintr-datum", ""}, {"p-austr-datum", "unbekannt"},
                                          {"pers-nr-jp", "J1"}});
        }
        fx.row("person", {{"pers-nr", "J1"}, {"p-art", "JP"}, {"p-eintr-name", "Müller Holding AG"}, {"p-reg-datum", "03.04.2005"}});
        fx.row("person", {{"pers-nr", "N1"}, {"p-art", "NP"}, {"fam-name", "Müller"}, {"vornamen", "Jürgen"},
                          {"geb-datum", "09.10.1960"}, {"p-bemerkung", "0815"}});
        fx.row("person_staatsang", {{"pers-nr", "N1"}, {"staat-text", "deutsch"}, {"staat-schl", "000"}});
        fx.row("person_staatsang", {{"pers-nr", "N1"}, {"staat-text", "dänisch"}, {"staat-schl", "126"}});
        fx.row("person_erlaubnis", {{"pers-nr", "N1"}, {"betr-nr", "100"}, {"p-erl-datum", "05.05.2015"}, {"p-erl-art", "Makler"}});
        fx.row("person_handwerkskarte", {{"pers-nr", "N1"}, {"betr-nr", "100"}, {"p-hwk-schl", "B1"}, {"p-hwk-datum", "unbekannt"}});

        // A sole trader: one natural person, linked to nobody.
        fx.business("200", "1", {{"gem-kz", "01002000"}, {"b-eintr-name", "Kiosk Ærø"}, {"schluesselfeld", "K2"}});
        fx.sub("betrieb_adresse", "200", "1", {{"b-adr-art", "1"}, {"b-ort", "Flensburg"}});
        fx.row("person", {{"pers-nr", "N2"}, {"p-art", "NP"}, {"fam-name", "Jensen"}});
        fx.link("200", "1", "N2", "1", {{"p-funktion", "4"}, {"p-eintr-datum", ""}, {"p-austr-datum", ""}, {"pers-nr-jp", ""}});
        // A business with nothing under it.
        fx.business("300", "1", {{"b-eintr-name", "Leer"}, {"schluesselfeld", "K2"}});
    }

    // The work tables are emptied first, so only what the files carry comes back. The files are
    // read in the given order through the menu's import path. The log must be empty afterwards,
    // which means any logged error fails the test.
    void reimport(const QStringList &files)
    {
        fx.emptyWorkTables();
        for (const QString &name : files)
            Upd_1_Start(fx.dat(name));
        QCOMPARE(fx.log(), QString());
    }

private slots:
    // Sets the default QLocale to German for the whole run, so that any formatting through the
    // default locale is the same on every machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    // An apostrophe in the business number checks the quoting of keys in the import's own queries.
    // The empty history number is tried only with the report-related database.
    void reimportKeepsTheRows_data()
    {
        QTest::addColumn<bool>("report");
        QTest::addColumn<bool>("otherRows");
        QTest::addColumn<QString>("nr");
        QTest::addColumn<QString>("hist");
        QTest::newRow("business-related") << false << false << "200" << "1";
        QTest::newRow("business-related, other businesses stored") << false << true << "200" << "1";
        QTest::newRow("apostrophe in business number") << false << false << "12'3" << "1";
        QTest::newRow("report-related") << true << false << "200" << "1";
        QTest::newRow("report-related, other businesses stored") << true << true << "200" << "1";
        QTest::newRow("report-related, empty history number") << true << false << "12'3" << "";
    }
    void reimportKeepsTheRows()
    {
        QFETCH(bool, report);
        QFETCH(bool, otherRows);
        QFETCH(QString, nr);
        QFETCH(QString, hist);
        // The data kind is switched before any row is stored, so the extra rows and both imports
        // use the report-related database.
        if (report)
            fx.useReportDatabase();
        if (otherRows) {
            fx.business("900", "1", {{"b-eintr-name", "Bleibt"}});
            fx.row("person", {{"pers-nr", "P9"}, {"fam-name", "Bleibt"}});
        }
        TransferText t;
        t.struktur = report ? "MELDUNGSBEZOGEN" : "BETRIEBSBEZOGEN";
        t.businesses = businesses(nr, hist);
        fx.import(t.text());
        const QMap<QString, QStringList> first = fx.snapshot();
        // Business-related storage keeps one row for business 100 plus the sole trader, which
        // makes 2. Report-related storage keeps both histories of 100 plus the sole trader, which
        // makes 3. With the extra business, report-related gives 3 + 1 = 4.
        QCOMPARE(first.value("betrieb").size(), (report ? 3 : 2) + (otherRows ? 1 : 0));
        QVERIFY(first.value("person_erlaubnis").size() > 0);

        // The very same text is imported a second time. Every work table must then hold the rows
        // of the first import, no more and no fewer.
        fx.import(t.text());
        fx.compareSnapshot(first);
        // Nothing logged but the cut of the overlong value, once per import.
        QCOMPARE(fx.log().count("Fehlernummer:"), fx.logged(3163));
        // The file's structure matches the stored data kind, so no box may offer to change it.
        QVERIFY(fx.boxes().filter("Daten-Art wechseln").isEmpty());
    }

    void exportWritesTheSameBytes_data()
    {
        QTest::addColumn<QVariant>("art");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("all businesses") << QVariant(QString()) << QStringList{kStamp + ".rml"};
        // The "/" in key "K/1" does not reach the file name as it stands; it shows up as "K_1_".
        QTest::newRow("per key") << QVariant(exchange::kSchluesselfeld)
                                 << QStringList{"K2_" + kStamp + ".rml", "K_1_" + kStamp + ".rml"};
    }
    // Each written file is matched with a kept file by its index. The second per-key file, for
    // example, is compared with "export_key_1.rml".
    void exportWritesTheSameBytes()
    {
        QFETCH(QVariant, art);
        QFETCH(QStringList, files);
        fill();
        fx.exportAll(art);
        QCOMPARE(fx.datFiles(), files);
        // When the variable is set, the bytes are written out as the new expected files and
        // nothing is compared.
        const QString target = qEnvironmentVariable("PLOXA_WRITE_EXPORT_FILES");
        for (const QString &name : files) {
            const QString expectedName = QStringLiteral("export_") + (art.toString().isEmpty() ? "all" : "key") + "_" +
                                         QString::number(files.indexOf(name)) + ".rml";
            if (!target.isEmpty()) {
                QFile out(target + "/" + expectedName);
                QVERIFY(out.open(QIODevice::WriteOnly));
                out.write(fx.bytes(name));
                continue;
            }
            QFile expected(kExpected + expectedName);
            QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expected.fileName()));
            QCOMPARE(fx.bytes(name), expected.readAll());
        }
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("report");
        QTest::addColumn<QStringList>("histories");
        QTest::addColumn<QVariant>("art");
        QTest::newRow("business-related, all rows") << false << QStringList{"1"} << QVariant(QString());
        QTest::newRow("business-related, per key") << false << QStringList{"1"} << QVariant(exchange::kSchluesselfeld);
        // Three histories make sure the report-related export writes more than one history of a
        // business.
        QTest::newRow("report-related with history rows") << true << QStringList{"1", "2", "3"} << QVariant(QString());
        QTest::newRow("report-related per key") << true << QStringList{"1", "2"} << QVariant(exchange::kSchluesselfeld);
    }
    void roundTrip()
    {
        QFETCH(bool, report);
        QFETCH(QStringList, histories);
        QFETCH(QVariant, art);
        if (report)
            fx.useReportDatabase();
        fillAsImported(histories);
        // The export's header states the same structure as the stored data kind, so reading the
        // file back keeps that kind.
        RML_Exp_1(art, ExportFixture::header(report ? "MELDUNGSBEZOGEN" : "BETRIEBSBEZOGEN"));
        const QStringList files = fx.datFiles();
        // Exporting everything writes one file. Exporting per key writes two, because
        // fillAsImported uses only the keys K1 and K2.
        QCOMPARE(files.size(), art.toString().isEmpty() ? 1 : 2);
        // The status pass has written; the file carries what is stored now.
        const QMap<QString, QStringList> before = fx.snapshot();
        // Business 100 gets one row per history, and 200 and 300 add two more, so three histories
        // give 5 rows.
        QCOMPARE(before.value("betrieb").size(), histories.size() + 2);

        reimport(files);
        // Importing the files leaves the current data kind at the structure the files state.
        QCOMPARE(G().Datenart_aktuell.toString(), QString(report ? "MELDUNGSBEZOGEN" : "BETRIEBSBEZOGEN"));
        fx.compareSnapshot(before);
    }

    void cancelledFileReadsBack()
    {
        fillAsImported({"1"});
        // At the third turn of the event loop, the export sees key 27 as if ESC had been pressed.
        fx.onTurn = [](int turn) {
            if (turn == 3)
                G().Letzte_Taste = 27;
        };
        fx.exportAll();
        // The hook is cleared, so the reimport below runs to its end.
        fx.onTurn = {};
        const QMap<QString, QStringList> before = fx.snapshot();
        reimport(fx.datFiles());
        // The two businesses before ESC come back whole; the third is not there.
        QCOMPARE(fx.values("SELECT [betr-nr] FROM betrieb ORDER BY [betr-nr]"), (QStringList{"100", "200"}));
        // Business 300 has no addresses, persons or links. That is why these two tables, and the
        // count of addresses, match the full database even though its business row is missing.
        fx.compareSnapshot(before, {"person", "beziehung_betrieb_person"});
        QCOMPARE(fx.count("betrieb_adresse"), before.value("betrieb_adresse").size());
    }

    void cleanedValuesReadBackCleaned()
    {
        // The blanks and semicolons around the name become cleaned text, the CR LF becomes two
        // blanks, and the lone ";" leaves an empty element.
        fx.business("100", "1", {{"b-eintr-name", " ;a<b>c; "}, {"b-bemerkung", "eins\r\nzwei"}, {"b-gew-zusatz", ";"}});
        // The business has only an address of kind 7.
        fx.row("betrieb_adresse", {{"betr-nr", "100"}, {"betr-hist-nr", "1"}, {"b-adr-art", "7"}, {"b-ort", "Irgendwo"}});
        fx.exportAll();
        reimport(fx.datFiles());
        // An element with nothing in it stores nothing.
        QCOMPARE(fx.values("SELECT [b-eintr-name] || '|' || [b-bemerkung] || '|' || coalesce([b-gew-zusatz], '<Null>') "
                           "FROM betrieb"),
                 QStringList{"a b c|eins  zwei|<Null>"});
        // Only an address of another kind: the import gives the business its location row.
        QCOMPARE(fx.values("SELECT [b-adr-art] || '|' || coalesce([b-ort], '<Null>') FROM betrieb_adresse"),
                 QStringList{"1|<Null>"});
    }
};

QTEST_MAIN(TestExchangeRepeat)
#include "tst_exchangerepeat.moc"
