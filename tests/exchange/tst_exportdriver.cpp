// The export driver (header, file names, the two modes, the processing
// status, the status line, ESC and the endings) and the body it writes for
// each business.

#include "tst_exportfixture.h"

#include <QLocale>

class TestExportDriver : public QObject
{
    Q_OBJECT
    ExportFixture fx;

    // Last "status:" event with its 7-character prefix removed; value() yields an empty string
    // when there is no such event.
    QString lastStatus() const
    {
        const QStringList s = fx.events.filter(QRegularExpression("^status:"));
        return s.value(s.size() - 1).mid(7);
    }
    // bearb-status of every business row, ordered by number and then history number, so with
    // ascending numbers the indices follow the order in which the rows were inserted.
    QStringList statuses() const
    {
        return fx.values("SELECT [bearb-status] FROM betrieb ORDER BY [betr-nr], [betr-hist-nr]");
    }

    // The name is escaped so it matches literally, and the closing '>' keeps "<betr-ende>" from
    // also matching a longer name that starts the same way.
    QStringList elementsOf(const QStringList &lines, const QString &name) const
    {
        return lines.filter(QRegularExpression(QStringLiteral("^<") + QRegularExpression::escape(name) + QLatin1Char('>')));
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }
    void init() { fx.setUp(); }
    void cleanup() { fx.tearDown(); }

    void headerAndFrame()
    {
        fx.business("100", "1");
        fx.business("101", "1");
        // Changes the fixture's header: ersteller is emptied, the start date gets one-digit day
        // and month, and field 10 gets text that must not reach the file.
        exchange::ExportHeader h = ExportFixture::header();
        h.text[4].clear(); // ersteller
        h.text[8] = QStringLiteral("1.7.2026");
        h.text[10] = QStringLiteral("not written");
        // An empty kind exports all rows into one file named after the time stamp alone.
        RML_Exp_1(QString(), h);

        const QString name = kStamp + ".rml";
        QCOMPARE(fx.datFiles(), QStringList{name});
        // The frame, the code page and the rest of the header are held to
        // the bytes of the files in tst_exchangerepeat; here what the
        // dialog's fields change, and the count the export makes itself.
        const QStringList lines = fx.lines(name);
        // An empty ersteller is still written as an element with no content.
        QCOMPARE(lines.value(7), QStringLiteral("<ersteller></ersteller>"));
        // "1.7.2026" becomes 20260701 through headerDate, and the total of 2 comes from the two
        // rows instead of from field 10.
        QCOMPARE(lines.mid(11, 3), (QStringList{"<berichts-zeitraum-von>20260701</berichts-zeitraum-von>",
                                                "<berichts-zeitraum-bis>20261208</berichts-zeitraum-bis>",
                                                "<zahl-betriebe-gesamt>2</zahl-betriebe-gesamt>"}));
        QCOMPARE(lines.count("<betrieb>"), 2);
        QVERIFY(!lines.join("").contains("not written"));
        QCOMPARE(fx.lastBox(), "Die Datei '" + name + "' wurde im Verzeichnis '" + G().Verz_Dat + "' erstellt!");
        QCOMPARE(platform::MessageService::recorded().back().title, QStringLiteral("Text-Export!"));
        // The mark is set once for the run and cleared once at its end.
        QCOMPARE(fx.events.filter("mark:"),
                 (QStringList{"mark:menue_export_textdatei=1", "mark:menue_export_textdatei=0"}));
        QCOMPARE(lastStatus(), QStringLiteral("Auswahl von Gewerbedaten!"));
        QCOMPARE(fx.events.filter("busy:").last(), QStringLiteral("busy:0"));
        // RS_betrieb stays on the rows the export read: the business list's
        // empty-list message asks it whether there are any.
        QVERIFY(G().RS_betrieb->isOpen());
        // Two rows, the same two the export wrote.
        QCOMPARE(G().RS_betrieb->recordCount(), 2L);
    }

    void headerDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // headerDate turns day.month.year into yyyymmdd: two-digit years are read as 20xx,
        // one-digit parts are padded, and anything that is not a real date gives an empty string.
        QTest::newRow("dialog form") << "08.12.2026" << "20261208";
        QTest::newRow("one-digit day and month") << "1.2.2026" << "20260201";
        QTest::newRow("two-digit year") << "01.02.26" << "20260201";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no such day") << "31.02.2026" << "";
        QTest::newRow("not a date") << "gestern" << "";
    }
    void headerDate()
    {
        QFETCH(QString, typed);
        QTEST(exchange::headerDate(typed), "written");
    }

    void keyMode()
    {
        fx.business("100", "1", {{"schluesselfeld", "B2"}});
        fx.business("101", "1", {{"schluesselfeld", "A1"}});
        fx.business("102", "1", {{"schluesselfeld", "B2"}});
        fx.business("103", "1", {{"schluesselfeld", ""}});
        fx.business("104", "1");
        // Rows 103 (empty key) and 104 (no key) are in neither file; B2's file holds 100 and 102
        // in number order, and each file gets its own message box.
        fx.exportAll(exchange::kSchluesselfeld);
        const QString a = "A1_" + kStamp + ".rml", b = "B2_" + kStamp + ".rml";
        QCOMPARE(fx.datFiles(), (QStringList{a, b}));
        QCOMPARE(fx.blocks(a).filter("<betr-nr>"), QStringList{"<betr-nr>101</betr-nr>"});
        QCOMPARE(fx.blocks(b).filter("<betr-nr>"), (QStringList{"<betr-nr>100</betr-nr>", "<betr-nr>102</betr-nr>"}));
        QCOMPARE(fx.boxes(), (QStringList{"Die Datei '" + a + "' wurde im Verzeichnis '" + G().Verz_Dat + "' erstellt!",
                                          "Die Datei '" + b + "' wurde im Verzeichnis '" + G().Verz_Dat + "' erstellt!"}));

        // Rows without a key go out only with all rows.
        fx.exportAll();
        // In all-rows mode the two rows without a key are written as well, which makes five.
        QCOMPARE(fx.blocks(kStamp + ".rml").count("<betrieb>"), 5);
    }

    void nothingToExport_data()
    {
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<QVariant>("art");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("title");
        // With no rows at all the export reports an empty database; with rows whose keys are all
        // empty, per-key mode finds no key, shows a different message and title, and writes no
        // file.
        QTest::newRow("no rows") << false << QVariant(QString())
                                 << "Es wurden keine Daten in der Betriebsdatenbank gefunden!" << "Text-Export!";
        QTest::newRow("per key, no keys") << true << QVariant(exchange::kSchluesselfeld)
                                          << "In der Datenbank wurden keine Schlüsselnummern gefunden!"
                                          << "PLOXA_4x_Access";
    }
    void nothingToExport()
    {
        QFETCH(bool, withRow);
        QFETCH(QVariant, art);
        if (withRow)
            fx.business("100", "1", {{"schluesselfeld", ""}});
        fx.exportAll(art);
        QCOMPARE(fx.datFiles(), QStringList());
        QCOMPARE(platform::MessageService::recorded().size(), size_t(1));
        const platform::MessageRecord &r = platform::MessageService::recorded().front();
        QTEST(r.text, "box");
        QTEST(r.title, "title");
        QCOMPARE(fx.events.filter("mark:").last(), QStringLiteral("mark:menue_export_textdatei=0"));
        // When rows exist, the last status event is empty or absent, while the no-rows case resets
        // the status line to its idle text.
        QCOMPARE(lastStatus(), withRow ? QString() : QStringLiteral("Auswahl von Gewerbedaten!"));
    }

    void keysAsFileNames_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("files");
        // Each unusable character becomes '_': "c\\d:e" gives "c_d_e", and the seven characters *
        // ? " < > | and tab in the second row give seven underscores.
        QTest::newRow("path separators and colon")
            << QStringList{"a/b", "c\\d:e"} << QStringList{"a_b_" + kStamp + ".rml", "c_d_e_" + kStamp + ".rml"};
        QTest::newRow("wildcards, quotes, control characters")
            << QStringList{"x*?\"<>|\ty"} << QStringList{"x_______y_" + kStamp + ".rml"};
        // Blanks are trimmed before anything else, so " .k.2" loses its blank and its leading dot
        // becomes '_' ("_k.2"), while the inner dot stays; "../x" gives "___x".
        QTest::newRow("blanks at the ends go") << QStringList{" k1 "} << QStringList{"k1_" + kStamp + ".rml"};
        QTest::newRow("apostrophe") << QStringList{"O'K"} << QStringList{"O'K_" + kStamp + ".rml"};
        // A leading dot would hide the file.
        QTest::newRow("leading dots") << QStringList{"../x", " .k.2"}
                                      << QStringList{"___x_" + kStamp + ".rml", "_k.2_" + kStamp + ".rml"};
        // "A/1" and "A:1" both clean to "A_1", so the second key's file gets "_2" in front of the
        // extension instead of overwriting the first.
        QTest::newRow("keys that meet in one name keep apart")
            << QStringList{"A/1", "A:1"} << QStringList{"A_1_" + kStamp + ".rml", "A_1_" + kStamp + "_2.rml"};
    }
    void keysAsFileNames()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, files);
        for (int i = 0; i < keys.size(); ++i)
            fx.business(QString::number(100 + i), "1", {{"schluesselfeld", keys.at(i)}});
        fx.exportAll(exchange::kSchluesselfeld);
        QCOMPARE(fx.datFiles(), files);
        for (const QString &f : files)
            QCOMPARE(fx.blocks(f).count("<betrieb>"), 1);
        // An empty log shows that none of these keys caused an error.
        QCOMPARE(fx.log(), QString());
    }

    void sameSecondReplaces()
    {
        fx.business("100", "1", {{"b-eintr-name", "alt"}});
        // Both exports use the same fixed stamp, so the second file replaces the first; the file
        // holds only the new name, with nothing appended.
        fx.exportAll();
        G().Datenbank_Daten->execute("UPDATE betrieb SET [b-eintr-name] = 'neu'");
        fx.exportAll();
        QCOMPARE(fx.datFiles(), QStringList{kStamp + ".rml"});
        QCOMPARE(fx.blocks(kStamp + ".rml").filter("<b-eintr-name>"), QStringList{"<b-eintr-name>neu</b-eintr-name>"});
    }

    void processingStatus_data()
    {
        QTest::addColumn<QStringList>("ends");
        QTest::addColumn<QStringList>("status");
        // Three history rows of business 100: earlier rows get H and the last gets A, or E if it
        // has an end date; business 200 has one row with an end and gets E.
        QTest::newRow("active") << QStringList{"", "", ""} << QStringList{"H", "H", "A"};
        QTest::newRow("ended") << QStringList{"", "", "01.01.2025"} << QStringList{"H", "H", "E"};
        // Only the last row's end counts: the first row's date is ignored, and the last row's
        // blanks count as no end, so it gets A.
        QTest::newRow("blank end counts as none") << QStringList{"01.01.2020", "", "   "} << QStringList{"H", "H", "A"};
        QTest::newRow("missing end") << QStringList{"<Null>", "<Null>", "<Null>"} << QStringList{"H", "H", "A"};
    }
    void processingStatus()
    {
        QFETCH(QStringList, ends);
        for (int i = 0; i < 3; ++i)
            fx.business("100", QString::number(i + 1),
                        {{"betr-ende", ends.at(i) == "<Null>" ? QVariant() : QVariant(ends.at(i))}, {"bearb-status", "X"}});
        fx.business("200", "1", {{"betr-ende", "02.02.2022"}});
        fx.exportAll();
        QTEST(statuses().mid(0, 3), "status");
        QCOMPARE(statuses().value(3), QStringLiteral("E"));
    }

    void statusPerKeyFile()
    {
        // History rows under two keys: each key's file has its own last row.
        fx.business("100", "1", {{"schluesselfeld", "A"}});
        fx.business("100", "2", {{"schluesselfeld", "A"}});
        fx.business("100", "3", {{"schluesselfeld", "B"}, {"betr-ende", "01.01.2025"}});
        fx.exportAll(exchange::kSchluesselfeld);
        // Row 1 is followed by row 2 in A's file and gets H; row 2 is last in A's file and gets A;
        // row 3 is alone in B's file and has an end, so it gets E.
        QCOMPARE(statuses(), (QStringList{"H", "A", "E"}));
    }

    // Numbers and keys beyond ASCII and in both letter cases: each file holds
    // its rows once each, in the German order (umlauts with their letters,
    // case ignored), and the status compares numbers letter for letter.
    void selectionBeyondAscii_data()
    {
        QTest::addColumn<QVariant>("art");
        QTest::addColumn<QStringList>("files"); // per file: betr-nr/betr-hist-nr/bearb-status of its blocks
        QTest::newRow("all rows") << QVariant(QString())
                                  << QStringList{"ä0/1/A a1/1/A A1/2/A Ä1/1/A a2/1/H a2/2/E b1/1/A"};
        QTest::newRow("per key") << QVariant(exchange::kSchluesselfeld)
                                 << QStringList{"A1/2/A Ä1/1/A a2/1/H a2/2/E", "ä0/1/A a1/1/A b1/1/A"};
    }
    void selectionBeyondAscii()
    {
        QFETCH(QVariant, art);
        QFETCH(QStringList, files);
        fx.business("b1", "1", {{"schluesselfeld", "K1"}});
        fx.business("Ä1", "1", {{"schluesselfeld", "kä"}});
        fx.business("a1", "1", {{"schluesselfeld", "k1"}});
        fx.business("A1", "2", {{"schluesselfeld", "KÄ"}});
        fx.business("ä0", "1", {{"schluesselfeld", "K1"}});
        fx.business("a2", "2", {{"schluesselfeld", "kä"}, {"betr-ende", "01.01.2025"}});
        fx.business("a2", "1", {{"schluesselfeld", "KÄ"}});
        fx.exportAll(art);
        QStringList written;
        for (const QString &name : fx.datFiles()) {
            QStringList blocks;
            QString nr, hist;
            for (const QString &l : fx.blocks(name)) {
                if (l.startsWith("<betr-nr>"))
                    nr = l.section('>', 1).section('<', 0, 0);
                else if (l.startsWith("<betr-hist-nr>"))
                    hist = l.section('>', 1).section('<', 0, 0);
                else if (l.startsWith("<bearb-status>"))
                    blocks << nr + '/' + hist + '/' + l.section('>', 1).section('<', 0, 0);
            }
            written << blocks.join(' ');
        }
        // Sorted because only the content of each file is compared, not the order in which the
        // files are listed.
        written.sort();
        QCOMPARE(written, files);
        QCOMPARE(fx.log(), QString());
    }

    void statusLine()
    {
        for (int i = 0; i < 120; ++i)
            fx.business(QString::number(1000 + i), "1");
        fx.exportAll();
        // The progress maximum is the row count, and the counters are right-aligned to four places
        // ("   1", " 120").
        QVERIFY(fx.events.contains("max:120"));
        const QStringList lines = fx.events.filter("status:Übertrage");
        QCOMPARE(lines.first(), QStringLiteral("status:Übertrage Satz    1 von  120 (ESC = Abbrechen)"));
        QCOMPARE(lines.last(), QStringLiteral("status:Übertrage Satz  120 von  120 (ESC = Abbrechen)"));
        QCOMPARE(fx.events.filter("value:").last(), QStringLiteral("value:120"));
        // The window system gets its turn once per business.
        QCOMPARE(fx.turns, 120);
    }

    void escape_data()
    {
        QTest::addColumn<QVariant>("art");
        QTest::addColumn<int>("turn");
        QTest::newRow("all rows") << QVariant(QString()) << 3;
        // ESC set in the third turn leaves two business blocks; in per-key mode all five A rows
        // come first, so only A's file exists.
        QTest::newRow("per key") << QVariant(exchange::kSchluesselfeld) << 3;
        // A key pressed before the start is forgotten.
        QTest::newRow("before the export") << QVariant(QString()) << 0;
    }
    void escape()
    {
        QFETCH(QVariant, art);
        QFETCH(int, turn);
        for (int i = 0; i < 5; ++i)
            fx.business(QString::number(100 + i), "1", {{"schluesselfeld", "A"}});
        fx.business("200", "1", {{"schluesselfeld", "B"}});
        if (turn == 0)
            G().Letzte_Taste = 27;
        fx.onTurn = [turn](int t) {
            if (t == turn)
                G().Letzte_Taste = 27;
        };
        // Every case ends with the key reset to 0; a key set before the start is cleared, so all
        // six rows are written and the data block is closed.
        fx.exportAll(art);
        const QString name = (art.toString().isEmpty() ? QString() : QStringLiteral("A_")) + kStamp + ".rml";
        QCOMPARE(fx.datFiles(), QStringList{name});
        const QStringList lines = fx.lines(name);
        QCOMPARE(lines.count("<betrieb>"), turn == 0 ? 6 : 2);
        QCOMPARE(lines.contains("</datenblock>"), turn == 0);
        QCOMPARE(G().Letzte_Taste, qint16(0));
        if (turn == 0)
            return;
        // A cancelled file ends right after the last whole business, without the closing elements
        // of the data block.
        QCOMPARE(lines.last(), QStringLiteral("</betrieb>"));
        QCOMPARE(fx.boxes(), QStringList{"Der Vorgang wurde abgebrochen!"});
        QCOMPARE(platform::MessageService::recorded().back().title, QStringLiteral("Text-Export!"));
        QCOMPARE(fx.events.filter("value:").last(), QStringLiteral("value:0"));
        QCOMPARE(fx.events.filter("mark:").last(), QStringLiteral("mark:menue_export_textdatei=0"));
        QCOMPARE(lastStatus(), QStringLiteral("Auswahl von Gewerbedaten!"));
    }

    void errorInTheLoopLeavesNoHalfFile()
    {
        for (int i = 0; i < 4; ++i)
            fx.business(QString::number(100 + i), "1", {{"schluesselfeld", i < 2 ? "A" : "B"}});
        fx.onTurn = [](int turn) {
            // The second key's file: the database goes away under the export.
            if (turn == 4)
                G().Datenbank_Daten->close();
        };
        fx.exportAll(exchange::kSchluesselfeld);
        // The first key's file is whole and reported; the second is not left behind.
        QCOMPARE(QDir(G().Verz_Dat).entryList(QDir::Files), QStringList{"A_" + kStamp + ".rml"});
        QVERIFY(fx.lines("A_" + kStamp + ".rml").contains("</gewerbedatei>"));
        QVERIFY(fx.log().contains("Fehler in Sub/Function: RML_Exp_1\r\n"));
        // One box is A's success message and the other, the last, reports the error.
        QCOMPARE(fx.boxes().size(), 2);
        QVERIFY(fx.lastBox().startsWith("Der Export wurde wegen eines Fehlers abgebrochen!"));
        QCOMPARE(fx.events.filter("mark:").last(), QStringLiteral("mark:menue_export_textdatei=0"));
    }

    // The body of one business in a transfer file: key lines, field rules,
    // cleaning, dates, the sub-blocks and the persons with their nested rows.
    void cleaning_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("written");
        // A few traced cases: each line-break character becomes one blank, so "\r\n" gives two;
        // blanks are trimmed first and then one semicolon goes from each end, so "  ;;x;;  " gives
        // ";x;".
        QTest::newRow("plain") << QVariant("Bäckerei Müller") << QStringList{"<b-bemerkung>Bäckerei Müller</b-bemerkung>"};
        QTest::newRow("angle brackets become blanks") << QVariant("a<b>c") << QStringList{"<b-bemerkung>a b c</b-bemerkung>"};
        QTest::newRow("brackets at both ends keep their blanks") << QVariant("<x>") << QStringList{"<b-bemerkung> x </b-bemerkung>"};
        QTest::newRow("entities and quotes stay") << QVariant("A & B \"C\" 'D' &amp; x") << QStringList{"<b-bemerkung>A & B \"C\" 'D' &amp; x</b-bemerkung>"};
        QTest::newRow("one semicolon at each end goes") << QVariant("  ;;x;;  ") << QStringList{"<b-bemerkung>;x;</b-bemerkung>"};
        QTest::newRow("a lone semicolon leaves an empty element") << QVariant(";") << QStringList{"<b-bemerkung></b-bemerkung>"};
        QTest::newRow("line breaks become blanks") << QVariant("eins\r\nzwei\ndrei") << QStringList{"<b-bemerkung>eins  zwei drei</b-bemerkung>"};
        QTest::newRow("a tab is content") << QVariant("\tx") << QStringList{"<b-bemerkung>\tx</b-bemerkung>"};
        // A value that is empty after trimming, or Null, writes no element at all, unlike a lone
        // semicolon, which leaves an empty element.
        QTest::newRow("only blanks: no element") << QVariant("   ") << QStringList{};
        QTest::newRow("empty: no element") << QVariant("") << QStringList{};
        QTest::newRow("Null: no element") << QVariant() << QStringList{};
    }
    void cleaning()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, written);
        fx.business("100", "1", {{"b-bemerkung", stored}});
        QCOMPARE(elementsOf(fx.body("100", "1"), "b-bemerkung"), written);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::newRow("day.month.year") << "24.12.2025" << "20251224";
        QTest::newRow("unknown") << "unbekannt" << "88888888";
        QTest::newRow("unlimited") << "unbegrenzt" << "99999999";
        // Anything but the exact words is cut by position as Mid(7,4) + Mid(4,2) + Mid(1,2): for
        // "1.2.2025" that is "25" + ".2" + "1.", giving "25.21.".
        QTest::newRow("one-digit day is cut by position") << "1.2.2025" << "25.21.";
        // For "Unbekannt": "nnt" + "ek" + "Un" gives "nntekUn".
        QTest::newRow("word in other case is cut too") << "Unbekannt" << "nntekUn";
    }
    void dates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        // betr-ende is stored in lower case; the date names compare without case.
        fx.business("100", "1", {{"betr-beginn", stored}, {"betr-ende", stored}});
        const QStringList lines = fx.body("100", "1");
        QCOMPARE(elementsOf(lines, "betr-beginn"), QStringList{"<betr-beginn>" + written + "</betr-beginn>"});
        QCOMPARE(elementsOf(lines, "betr-ende"), QStringList{"<betr-ende>" + written + "</betr-ende>"});
    }

    void businessWithoutRows()
    {
        // Number and history number lose their blanks, and a Null gem-kz still gives an empty
        // element: the three key lines are always written first, which is why other tests skip
        // three lines or expect three for an empty body.
        fx.business(" 100 ", " 1 ", {{"gem-kz", QVariant()}, {"b-eintr-name", "Gärtnerei"}, {"meld-art", "01"},
                                     {"b-reg-datum", "02.01.2020"}, {"schluesselfeld", "A1"}});
        QCOMPARE(fx.body(" 100 ", " 1 "),
                 (QStringList{"<gem-kz></gem-kz>", "<betr-nr>100</betr-nr>", "<betr-hist-nr>1</betr-hist-nr>",
                              "<b-eintr-name>Gärtnerei</b-eintr-name>", "<meld-art>01</meld-art>",
                              "<b-reg-datum>20200102</b-reg-datum>", "<schluesselfeld>A1</schluesselfeld>"}));
    }

    // Every kind of sub-block, in its order, with dates, codes and values
    // cleaned, is held to the stored files' bytes in tst_exchangerepeat; here
    // the person values those files lack.
    void personValuesBeyondTheStoredFiles()
    {
        fx.business("100", "1");
        fx.row("person", {{"pers-nr", "P1"}, {"p-art", "NP"}});
        fx.row("person_staatsang", {{"pers-nr", "P1"}, {"staat-text", "türkisch"}});
        fx.row("person_handwerkskarte", {{"pers-nr", "P1"}, {"betr-nr", ""}, {"p-hwk-schl", "K9"}});
        // Link values come before the person's own fields: " 4" is trimmed, "unbegrenzt" becomes
        // 99999999, and the blank exit date is left out.
        fx.link("100", "1", "P1", "1", {{"p-funktion", " 4"}, {"p-eintr-datum", "unbegrenzt"}, {"p-austr-datum", "  "}});
        QStringList person{"<p-funktion>4</p-funktion>", "<p-eintr-datum>99999999</p-eintr-datum>",
                           "<pers-nr>P1</pers-nr>", "<p-art>NP</p-art>"};
        // staat-schl is written empty although it was never stored.
        person << item("staatsangehoerigkeiten", item("staatsangehoerigkeit", {"<staat-text>türkisch</staat-text>",
                                                                               "<staat-schl></staat-schl>"}))
               << item("p-handwerkskarten", item("p-handwerkskarte", {"<p-hwk-schl>K9</p-hwk-schl>"}));
        QCOMPARE(fx.body("100", "1").mid(3), item("personen", item("person", person)));
        QCOMPARE(fx.log(), QString());
    }

    void addressKinds_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("items");
        // Only kinds 1 to 4 are kept, compared as numbers, so " 2" gives art="2"; the adressen
        // wrapper is written even if nothing is kept.
        QTest::newRow("kinds 1 to 4") << QStringList{"1", "2", "3", "4"}
                                      << QStringList{"<adresse art=\"1\">", "<adresse art=\"2\">", "<adresse art=\"3\">",
                                                     "<adresse art=\"4\">"};
        QTest::newRow("numeric compare") << QStringList{" 2"} << QStringList{"<adresse art=\"2\">"};
        QTest::newRow("other kinds are left out") << QStringList{"5", "1", "x", ""} << QStringList{"<adresse art=\"1\">"};
        QTest::newRow("only other kinds: empty wrapper") << QStringList{"5"} << QStringList{};
    }
    void addressKinds()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, items);
        fx.business("100", "1");
        for (const QString &k : kinds)
            fx.sub("betrieb_adresse", "100", "1", {{"b-adr-art", k.isEmpty() ? QVariant() : k}, {"b-ort", "Kiel"}});
        const QStringList lines = fx.body("100", "1");
        QCOMPARE(lines.filter("<adresse "), items);
        QCOMPARE(lines.count("</adresse>"), items.size());
        // The wrapper comes after the key lines, so its index is above 0.
        const qsizetype open = lines.indexOf("<adressen>");
        QVERIFY(open > 0);
        if (items.isEmpty())
            QCOMPARE(lines.value(open + 1), QStringLiteral("</adressen>"));
    }

    void personSelection()
    {
        fx.business("100", "1");
        fx.business("200", "1");
        fx.row("person", {{"pers-nr", "P1"}, {"p-art", "NP"}});
        for (const char *nr : {"100", "200"})
            fx.link(nr, "1", "P1", "1", {{"p-funktion", "1"}});
        // The same person twice on business 100, and a link to nobody.
        fx.link("100", "1", "P1", "2", {{"p-funktion", "3"}});
        fx.link("100", "1", "P9", "3", {{"p-funktion", "2"}});
        // Permit rows: an empty business number matches every business, a Null one matches none,
        // and a number matches only its own business.
        fx.row("person_erlaubnis", {{"pers-nr", "P1"}, {"betr-nr", ""}, {"p-erl-art", "all, empty"}});
        fx.row("person_erlaubnis", {{"pers-nr", "P1"}, {"betr-nr", QVariant()}, {"p-erl-art", "none, missing"}});
        fx.row("person_erlaubnis", {{"pers-nr", "P1"}, {"betr-nr", "100"}, {"p-erl-art", "only 100"}});
        fx.row("person_erlaubnis", {{"pers-nr", "P1"}, {"betr-nr", "200"}, {"p-erl-art", "only 200"}});

        const QStringList a = fx.body("100", "1");
        // Business 100 has two links to P1 and so two person blocks; the link to P9 has no person
        // row and writes nothing.
        QCOMPARE(a.filter("<p-funktion>"), (QStringList{"<p-funktion>1</p-funktion>", "<p-funktion>3</p-funktion>"}));
        QCOMPARE(a.count("<person>"), 2);
        // The permits come in no particular order.
        const auto sorted = [](QStringList l) {
            l.sort();
            return l;
        };
        // Each of business 100's two person blocks repeats its permits, so every one appears
        // twice.
        QCOMPARE(sorted(a.filter("<p-erl-art>")),
                 (QStringList{"<p-erl-art>all, empty</p-erl-art>", "<p-erl-art>all, empty</p-erl-art>",
                              "<p-erl-art>only 100</p-erl-art>", "<p-erl-art>only 100</p-erl-art>"}));
        // One whose business number is missing (Null) goes with no business.
        const QStringList b = fx.body("200", "1");
        QCOMPARE(sorted(b.filter("<p-erl-art>")),
                 (QStringList{"<p-erl-art>all, empty</p-erl-art>", "<p-erl-art>only 200</p-erl-art>"}));
        // The person's number is carried by the person, not by its permits.
        QCOMPARE(b.filter("<pers-nr>").size(), 1);
    }

    void linkToMissingPersonOnly()
    {
        fx.business("100", "1");
        fx.link("100", "1", "P9", "1", {{"p-funktion", "2"}, {"p-eintr-datum", "01.01.2020"}});
        // Only the three key lines are written; a link without a person row does not even produce
        // the personen wrapper.
        QCOMPARE(fx.body("100", "1").size(), 3);
    }

    void apostrophesInKeys()
    {
        // Apostrophes in the numbers must not break the queries for sub-rows, persons and their
        // rows, as the empty log shows.
        fx.business("12'3", "1'");
        fx.sub("betrieb_taetigkeit", "12'3", "1'", {{"tk-schl", "T"}});
        fx.row("person", {{"pers-nr", "O'P"}, {"p-art", "NP"}});
        fx.row("person_staatsang", {{"pers-nr", "O'P"}, {"staat-text", "irisch"}});
        fx.link("12'3", "1'", "O'P", "1");
        const QStringList lines = fx.body("12'3", "1'");
        QCOMPARE(lines.filter("<tk-schl>"), QStringList{"<tk-schl>T</tk-schl>"});
        QCOMPARE(lines.filter("<staat-text>"), QStringList{"<staat-text>irisch</staat-text>"});
        QCOMPARE(fx.log(), QString());
    }

    void emptyHistoryNumberFindsItsRows()
    {
        // The import leaves the business's history number Null and gives its
        // rows an empty one.
        fx.business("100", "1");
        G().Datenbank_Daten->execute("UPDATE betrieb SET [betr-hist-nr] = NULL");
        fx.sub("betrieb_taetigkeit", "100", "", {{"tk-schl", "T"}});
        // The body is asked for with an empty history number and still finds the row stored with
        // an empty one.
        QCOMPARE(fx.body("100", QString()).filter("<tk-schl>"), QStringList{"<tk-schl>T</tk-schl>"});
    }

    void failureClosesWhatIsOpen()
    {
        fx.business("100", "1");
        fx.row("person", {{"pers-nr", "P1"}, {"p-art", "NP"}});
        fx.link("100", "1", "P1", "1");
        // The table goes while the export holds its record sets.
        const exchange::BodySession session;
        // Nine lines: the three key lines plus the six lines of the person block.
        QCOMPARE(fx.body("100", "1").size(), 9);
        G().Datenbank_Daten->execute("DROP TABLE person_staatsang");
        const QStringList lines = fx.body("100", "1");
        // After the failure the open person block and its wrapper are still closed, and the
        // missing nested rows are simply left out.
        QCOMPARE(lines.mid(3), (QStringList{"<personen>", "<person>", "<pers-nr>P1</pers-nr>", "<p-art>NP</p-art>",
                                            "</person>", "</personen>"}));
        QVERIFY(fx.log().contains("Fehler in Sub/Function: RML_Exp_2_Tabellen\r\n"));
        QVERIFY(fx.log().contains("Ortungs-Nummer/BetrNr:  7\r\n"));
    }
};

QTEST_MAIN(TestExportDriver)
#include "tst_exportdriver.moc"
