/*
 * Tests the options form Frm_Optionen by driving it through the main window's menu trigger and
 * comparing what it shows with the organisation and working databases. The helpers in the
 * anonymous namespace open and close the form, read rows back as strings joined by '|', write
 * stored municipality marks straight into aktuelleGemeinde, and can make the Optionen record
 * refuse every update. Each test gets a fresh Running application in init and loses it in cleanup.
 * Message boxes are compared as the recorded "title|flags|text" strings, and boxes() is cleared
 * after each opening so that a test sees only its own boxes.
 */
#include "AppFixture.h"

#include "app/Frm_Optionen.h"
#include "engine/JetSql.h"
#include "record/Frm_Start.h"
#include "storage/ErrorLog.h"

#include <sqlite3.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Most controls of the municipality list only work with the filter on.
Frm_Optionen *openOptionen(Running &app, bool filter = true)
{
    // The answer is set back to vbYes before every opening, because a test may have set vbNo for
    // an earlier click.
    app.fx.answer = platform::vbYes;
    // The flag is written as -1 for on and 0 for off. When it is read back through option(), it
    // comes out as "true" or "false".
    G().Datenbank_Org->execute(QStringLiteral("UPDATE Optionen SET [filter_aktiv] = %1").arg(filter ? -1 : 0));
    app.trigger("menue_extras_optionen");
    // Boxes shown while the form opens are dropped, so boxes() in the tests holds only what the
    // clicks after opening produce.
    platform::MessageService::clearRecorded();
    // Returns nullptr unless the form is both loaded and visible, so the callers' QVERIFY(o) fails
    // instead of dereferencing a form that did not come up.
    return app.main->optionenLoaded() && app.main->frmOptionen()->isVisible() ? app.main->frmOptionen() : nullptr;
}

void closeOptionen(Running &app, Frm_Optionen *o)
{
    // Closing the MDI subwindow that hosts the form unloads it. QTRY_VERIFY spins the event loop
    // until the main window reports it gone, so the next opening builds a new form.
    qobject_cast<QMdiSubWindow *>(o->parentWidget())->close();
    QTRY_VERIFY(!app.main->optionenLoaded());
}

// Each row becomes its listed fields joined by '|'. For example, fields {"gem-kz", "gem-name"}
// turn a row into "01001000|Flensburg". recordCount is checked first, so an empty set ends the
// loop before eof is consulted.
QStringList query(const QString &sql, const QStringList &fields)
{
    QStringList rows;
    auto rs = G().Datenbank_Org->openRecordset(sql);
    for (; rs->recordCount() && !rs->eof(); rs->moveNext()) {
        QStringList values;
        for (const QString &f : fields)
            values << rs->value(f).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The stored options record holds exactly one row.
QString option(const char *field)
{
    // One field of every row, joined by newlines. Boolean fields come back as "true" or "false".
    return query(QStringLiteral("SELECT * FROM Optionen"), {QString::fromLatin1(field)}).join(QLatin1Char('\n'));
}

QStringList storedMarks()
{
    // Stored marks as "code|name|markiert", ordered by code, for example
    // "01001000|Flensburg|true".
    return query(QStringLiteral("SELECT * FROM aktuelleGemeinde ORDER BY [gem-kz]"),
                 {QStringLiteral("gem-kz"), QStringLiteral("gem-name"), QStringLiteral("markiert")});
}

void storeMark(const QString &code, const QString &name, const QString &marked)
{
    // Code and name are quoted, but marked goes into the SQL as it is. That lets "-1", "0" and
    // "NULL" be written as literals, and "NULL" stores a real NULL.
    G().Datenbank_Org->execute(QStringLiteral("INSERT INTO aktuelleGemeinde ([gem-kz], [gem-name], [markiert]) "
                                              "VALUES (%1, %2, %3)")
                                   .arg(engine::sqlQuote(code), engine::sqlQuote(name), marked));
}

void storeFlensburg()
{
    // One stored mark that is already set, so a test can see whether a later action keeps,
    // replaces or clears it.
    storeMark(QStringLiteral("01001000"), QStringLiteral("Flensburg"), QStringLiteral("-1"));
}

// While set, the options record refuses every change.
void lockOptions(bool locked)
{
    // The trigger aborts every UPDATE of Optionen with the message 'gesperrt'. Calls must
    // alternate, because a second CREATE of the same trigger name fails in SQLite.
    G().Datenbank_Org->execute(locked ? QStringLiteral("CREATE TRIGGER [gesperrt] BEFORE UPDATE ON [Optionen] "
                                                       "BEGIN SELECT RAISE(ABORT, 'gesperrt'); END")
                                      : QStringLiteral("DROP TRIGGER [gesperrt]"));
}

// Item texts of List1 in list order. With selectedOnly, only the selected items are returned.
QStringList lines(const Frm_Optionen *o, bool selectedOnly = false)
{
    QStringList out;
    for (int i = 0; i < o->List1->count(); ++i) {
        if (!selectedOnly || o->List1->item(i)->isSelected())
            out << o->List1->item(i)->text();
    }
    return out;
}

long businessRows()
{
    // Row count of the betrieb table in the working database. Tests seed one row, so 1 means the
    // file was untouched and 0 means it was emptied or replaced.
    return G().Datenbank_Daten->openRecordset(QStringLiteral("betrieb"))->recordCount();
}

// Title and flags shared by the boxes that report a completed change.
const QString kInfoTitle = QStringLiteral("PLOXA_4x_Access|64|");

} // namespace

// Each slot works on a newly started application, and nothing carries over between slots except
// the temporary directory.
class TestOptionen : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Resetting this pointer shuts the application down, in init before a new start and in cleanup
    // after each test.
    std::unique_ptr<Running> m_app;

private slots:
    void initTestCase() { isolateInstanceLock(m_tmp); }

    // Every test works on the databases the start opened: a start that did
    // not open them fails here instead of crashing the test that uses them.
    void init()
    {
        m_app.reset(); // a failed init may have skipped the cleanup
        m_app = std::make_unique<Running>();
        QVERIFY2(G().Datenbank_Org && G().Datenbank_Org->isOpen() && G().RS_Optionen,
                 "the start did not open the organisation database");
        QVERIFY2(G().Datenbank_Daten && G().Datenbank_Daten->isOpen(), "the start did not open the working database");
    }
    void cleanup() { m_app.reset(); }

    // The list starts empty with no stored marks. After four marks are stored, the list must show
    // all of them sorted by code, with only the marks stored as -1 selected. Two rounds of opening
    // and closing show that closing alone does not change the stored marks.
    void listsTheStoredMarks()
    {
        Frm_Optionen *o = openOptionen(*m_app);
        QVERIFY(o);
        QCOMPARE(o->List1->count(), 0);
        closeOptionen(*m_app, o);

        // The rows are inserted out of code order and include a five-digit code and a NULL mark,
        // so sorting, padding and the NULL case are all exercised.
        for (const auto &[code, name, marked] : {std::tuple{"09162000", "München", "-1"}, {"01001000", "Flensburg", "-1"},
                                                 {"05315000", "Köln", "0"}, {"12345", "Kurz", "NULL"}})
            storeMark(QString::fromLatin1(code), QString::fromUtf8(name), QString::fromLatin1(marked));
        // Each code is padded to eight characters and followed by two spaces. "12345" therefore
        // gets five spaces before "Kurz", so every name starts at column ten.
        const QStringList expected = {QStringLiteral("01001000  Flensburg"), QStringLiteral("05315000  Köln"),
                                      QStringLiteral("09162000  München"), QStringLiteral("12345     Kurz")};
        for (int round = 0; round < 2; ++round) {
            o = openOptionen(*m_app);
            QVERIFY(o);
            QCOMPARE(lines(o), expected);
            // Only München and Flensburg were stored with -1. Köln with 0 and Kurz with NULL stay
            // unselected.
            QCOMPARE(lines(o, true), QStringList({expected[0], expected[2]}));
            closeOptionen(*m_app, o);
        }
    }

    void showsFilterAndDataKind_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QString>("datenart");
        QTest::newRow("filter on, business") << true << "BETRIEBSBEZOGEN";
        QTest::newRow("filter off, report") << false << "MELDUNGSBEZOGEN";
    }

    void showsFilterAndDataKind()
    {
        QFETCH(bool, filter);
        QFETCH(QString, datenart);
        G().Datenbank_Org->execute(QStringLiteral("UPDATE Optionen SET [datenart] = '%1'").arg(datenart));
        Frm_Optionen *o = openOptionen(*m_app, filter);
        QVERIFY(o);
        // Group 0 belongs to BETRIEBSBEZOGEN and group 1 to the other kind. Only the group of the
        // stored kind may be enabled, and the loop below checks both groups.
        const int current = datenart == QLatin1String("BETRIEBSBEZOGEN") ? 0 : 1;
        for (int i = 0; i < 2; ++i) {
            const size_t k = size_t(i);
            for (QWidget *w : std::initializer_list<QWidget *>{o->Frame1[k], o->Text6[k], o->Command11[k],
                                                               o->Command12[k], o->Command4[k]})
                QCOMPARE(w->isEnabled(), i == current);
        }
        const std::initializer_list<QWidget *> filtered = {o->List1, o->Text7, o->Command7, o->Command9, o->Command8};
        // The first pass checks the state as opened and then clicks the box. The second pass
        // checks the toggled state and clicks again. Both the global flag and the list controls
        // follow each click at once, while Command6 stays enabled either way.
        for (bool on : {filter, !filter}) {
            QCOMPARE(o->Check1->isChecked(), on);
            QCOMPARE(G().Gemeindefilter_aktiv, on);
            for (QWidget *w : filtered)
                QCOMPARE(w->isEnabled(), on);
            QVERIFY(o->Command6->isEnabled());
            o->Check1->click();
        }
        // The box alone writes nothing to the options record.
        QCOMPARE(option("filter_aktiv"), filter ? QStringLiteral("true") : QStringLiteral("false"));
    }

    void listsByKeyCode_data()
    {
        QTest::addColumn<QString>("key");
        // The pattern goes to LIKE unchanged. An empty pattern means the search must find nothing.
        QTest::addColumn<QString>("pattern"); // what the rows' codes are checked against
        QTest::newRow("09") << "09" << "09*";
        QTest::newRow("empty: all") << "" << "*";
        QTest::newRow("no match") << "ZZ" << "";
        // An apostrophe in the key must not break the search query: it finds nothing and logs no
        // error.
        QTest::newRow("an apostrophe") << "0'9" << "";
    }

    void listsByKeyCode()
    {
        QFETCH(QString, key);
        QFETCH(QString, pattern);
        storeFlensburg();
        Frm_Optionen *o = openOptionen(*m_app);
        QVERIFY(o);
        const QStringList before = lines(o);
        o->Text7->setText(key);
        o->Command8->click();
        // Not even the apostrophe case may write to the error log.
        QVERIFY(m_app->fx.log().isEmpty());
        // When nothing matches, only the "not found" box appears, and the list keeps the stored
        // Flensburg mark, still selected.
        if (pattern.isEmpty()) {
            QCOMPARE(m_app->boxes(),
                     QStringList{QStringLiteral("Auswahl Landratsamt-Kennzahl!|64|Kennzahl wurde nicht gefunden!")});
            QCOMPARE(lines(o), before);
            QCOMPARE(lines(o, true), before);
            return;
        }
        QVERIFY(m_app->boxes().isEmpty());
        QStringList expected;
        // The expected lines are built through the form's own listLine. section(…, 1) takes
        // everything after the first '|', so a name containing '|' would survive intact.
        for (const QString &row : query(QStringLiteral("SELECT * FROM gemeindekennzahlen WHERE [gem-kz] LIKE ")
                                            + engine::sqlQuote(pattern) + QStringLiteral(" ORDER BY [gem-kz]"),
                                        {QStringLiteral("gem-kz"), QStringLiteral("gem-name")}))
            expected << Frm_Optionen::listLine(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
        // At least two matches are required, so the test cannot pass on a single-row table.
        QVERIFY(expected.size() > 1);
        QCOMPARE(lines(o), expected);
        // A new search replaces the list and leaves nothing selected, not even the stored mark.
        QVERIFY(lines(o, true).isEmpty());
    }

    void listsAllAndSetsMarks()
    {
        storeFlensburg();
        Frm_Optionen *o = openOptionen(*m_app);
        QVERIFY(o);
        m_app->fx.answer = platform::vbNo;
        o->Command6->click();
        // With vbNo given to both questions, the stored Flensburg mark stays selected. The second
        // recorded box is the question Command9 asks before clearing the marks.
        o->Command9->click();
        QCOMPARE(lines(o, true), QStringList{QStringLiteral("01001000  Flensburg")});
        QCOMPARE(m_app->boxes().size(), 2);
        QCOMPARE(m_app->boxes()[1],
                 QStringLiteral("löschen aller Markierungen!|36|Wollen Sie wirklich alle Markierungen löschen?\n"));

        m_app->fx.answer = platform::vbYes;
        o->Command6->click();
        const QStringList all = lines(o);
        // Answered Yes, Command6 lists every row of gemeindekennzahlen in sorted order, with none
        // of them selected.
        QCOMPARE(long(all.size()),
                 G().Datenbank_Org->openRecordset(QStringLiteral("gemeindekennzahlen"))->recordCount());
        QStringList sorted = all;
        sorted.sort();
        QCOMPARE(all, sorted);
        QVERIFY(lines(o, true).isEmpty());

        o->Command7->click();
        QCOMPARE(lines(o, true).size(), all.size());
        // The answer is still vbYes, so this Command9 click clears every selection Command7 made.
        o->Command9->click();
        QVERIFY(lines(o, true).isEmpty());
    }

    void backStoresTheSelection()
    {
        // The 37-character phrase is repeated four times and trimmed to 147 characters. It checks
        // that a long name is stored in aktuelleGemeinde without being cut.
        const QString longName = QStringLiteral("Gemeinde mit einem sehr langen Namen ").repeated(4).trimmed();
        // Both codes start with "1234567", so the search key typed below finds exactly these two
        // new rows.
        G().Datenbank_Org->execute(QStringLiteral("INSERT INTO gemeindekennzahlen ([gem-kz], [gem-name]) VALUES "
                                                  "('12345678', 'Musterstadt'), ('12345679', %1)")
                                       .arg(engine::sqlQuote(longName)));
        storeFlensburg();
        Frm_Optionen *o = openOptionen(*m_app, false);
        QVERIFY(o);
        // The form opened with the filter off, and this click turns it on. The Back button must
        // then store "true" for the flag.
        o->Check1->click();
        o->Text7->setText(QStringLiteral("1234567"));
        o->Command8->click();
        o->Command7->click();
        G().forms.showRecordView();
        // The guard becomes null once the form object is deleted, which QTRY_VERIFY waits for
        // further down.
        QPointer<Frm_Optionen> guard(o);
        o->Command3_1->click();

        // Flensburg is gone because the search replaced the list. What was selected at Back
        // replaces the stored set.
        QCOMPARE(storedMarks(), QStringList({QStringLiteral("12345678|Musterstadt|true"),
                                             QStringLiteral("12345679|") + longName + QStringLiteral("|true")}));
        QCOMPARE(option("filter_aktiv"), QStringLiteral("true"));
        QVERIFY(!m_app->main->menuChecked(QStringLiteral("menue_extras_optionen")));
        QTRY_VERIFY(guard.isNull());
        Frm_Start *start = m_app->main->frmStart();
        // After Back, the start form shows Image2 instead of the tab view that showRecordView
        // displayed.
        QVERIFY(start->Image2->isVisible() && !start->SSTab1->isVisible());
        QVERIFY(m_app->fx.log().isEmpty());

        // Nothing selected: the stored set becomes empty.
        o = openOptionen(*m_app);
        // Reopening lists the two stored marks, both selected, before Command9 clears them.
        QCOMPARE(lines(o, true).size(), 2);
        o->Command9->click();
        o->Command3_1->click();
        QVERIFY(storedMarks().isEmpty());
    }

    void backLogsAnError()
    {
        // The stored mark checks that a failed Back leaves aktuelleGemeinde as it was.
        storeFlensburg();
        Frm_Optionen *o = openOptionen(*m_app);
        QVERIFY(o);
        const QString org = G().Datei_DB_Org;
        // Points the organisation database path at a missing file for the one click only. It is
        // put back straight away, so the checks and cleanup use the real file.
        G().Datei_DB_Org = m_app->fx.path(QStringLiteral("DB/fehlt.mdb"));
        o->Command3_1->click();
        G().Datei_DB_Org = org;
        // Exactly one log record is written, labelled with the click handler.
        QCOMPARE(m_app->fx.loggedLabels(), QStringList{QStringLiteral("Frm_Optionen.Command3_Click")});
        const QString log = QString::fromLatin1(m_app->fx.log());
        // The record carries an empty ClickIndex location and the location number 1, written with
        // CRLF line ends.
        QVERIFY(log.contains(QStringLiteral("Fehlerortung:           ClickIndex: \r\n"
                                            "Ortungs-Nummer/BetrNr:  1\r\n")));
        // After the failure the form stays open and its menu entry stays checked.
        QVERIFY(o->isVisible());
        QVERIFY(m_app->main->menuChecked(QStringLiteral("menue_extras_optionen")));
        QCOMPARE(storedMarks(), QStringList{QStringLiteral("01001000|Flensburg|true")});
    }

    void changesThePath_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("choice"); // "cancel", "missing", "other name", "copy", "long" or "unstored"
        QTest::newRow("No") << int(platform::vbNo) << "copy";
        QTest::newRow("dialog cancelled") << int(platform::vbYes) << "cancel";
        QTest::newRow("file missing") << int(platform::vbYes) << "missing";
        QTest::newRow("typed path to a file of another name") << int(platform::vbYes) << "other name";
        QTest::newRow("another copy") << int(platform::vbYes) << "copy";
        QTest::newRow("path of 300 characters") << int(platform::vbYes) << "long";
        QTest::newRow("options record cannot be stored") << int(platform::vbYes) << "unstored";
    }

    void changesThePath()
    {
        QFETCH(int, answer);
        QFETCH(QString, choice);
        Frm_Optionen *o = openOptionen(*m_app);
        QVERIFY(o);
        QString dir = m_app->fx.path(QStringLiteral("anderswo"));
        if (choice == QLatin1String("long"))
            dir += QLatin1Char('/') + QString(300 - dir.size() - 13, QLatin1Char('x'));
        const QString copy =
            dir + (choice == QLatin1String("other name") ? QStringLiteral("/andere.mdb") : QStringLiteral("/px_4x_b.mdb"));
        if (choice == QLatin1String("long"))
            QCOMPARE(copy.size(), 300);
        // Creates every missing directory on the way to the copy, including the long one.
        QDir().mkpath(QFileInfo(copy).path());
        // The update lock is set before the copy is made, so the copy and everything else in this
        // case run with the options record refusing changes.
        if (choice == QLatin1String("unstored"))
            lockOptions(true);
        QVERIFY(QFile::copy(m_app->fx.path(QStringLiteral("px_4x_b.mdb")), copy));
        // Makes the copy writable by its owner, whatever permissions the template had.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        // One business row marks the copy, so businessRows() returns 1 only when the form has
        // actually switched to it.
        engine::Database::open(copy)->execute(
            QStringLiteral("INSERT INTO betrieb ([betr-nr], [betr-hist-nr]) VALUES ('4711', '1')"));
        const QString before = G().Datei_DB_offen;
        QList<platform::OpenFileRequest> requests;
        // Replaces the file dialog with a lambda that records each request. It returns an empty
        // string for "cancel", a path in a missing directory for "missing", and the copy
        // otherwise; in the "other name" case that copy is andere.mdb.
        platform::setOpenFileDialog([&](const platform::OpenFileRequest &r) {
            requests << r;
            return choice == QLatin1String("cancel") ? QString()
                   : choice == QLatin1String("missing") ? m_app->fx.path(QStringLiteral("nirgendwo/px_4x_b.mdb"))
                                                        : copy;
        });
        m_app->fx.answer = answer;
        o->Command11[0]->click();

        const QString question = QStringLiteral("Änderung des Datenbankpfades!|36|Stellen sie sicher, daß sich "
                                                "in dem gewünschten Pfad eine entsprechende Datenbank befindet!\n"
                                                "Weiter?\n");
        QStringList expected{question};
        // Only "copy" and "long" answered Yes count as a change. A file with another name is
        // reported as not found even though it exists, and a locked record is reported as not
        // changed.
        const bool changed =
            answer == platform::vbYes && (choice == QLatin1String("copy") || choice == QLatin1String("long"));
        if (changed) {
            expected << kInfoTitle + QStringLiteral("Der Datenbankpfad wurde geändert!\nNeuer Pfad: ''") + copy
                            + QStringLiteral("''")
                     << QStringLiteral("Änderung des Datenbankpfades!|0|Der Datenbankpfad wurde geändert!");
        } else if (answer == platform::vbYes) {
            expected << QStringLiteral("Änderung des Datenbankpfades!|48|")
                            + (choice == QLatin1String("unstored")
                                   ? QStringLiteral("Der Datenbankpfad konnte nicht geändert werden!")
                                   : QStringLiteral("Die Datenbank wurde unter diesem Pfad nicht gefunden!"));
        }
        QCOMPARE(m_app->boxes(), expected);
        // The dialog is only opened after the question is answered Yes.
        QCOMPARE(requests.size(), answer == platform::vbYes ? 1 : 0);
        // The format joins filter, index, file name and directory with spaces. The filter ends in
        // '|' and the file name is empty, which gives "…mdb| 2  " before the directory. Both
        // directories are canonicalised so links in the temporary path do not matter.
        for (const auto &r : requests)
            QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                         .arg(r.filter).arg(r.filterIndex).arg(r.fileName, QDir(r.directory).canonicalPath()),
                     QStringLiteral("px_4x_b.mdb|px_4x_b.mdb| 2  ")
                         + QDir(m_app->fx.path(QStringLiteral("DB"))).canonicalPath());
        // When there is no change, the open file, its rows, the stored path and the text field all
        // keep their earlier value.
        QCOMPARE(G().Datei_DB_offen, changed ? copy : before);
        QCOMPARE(businessRows(), changed ? 1L : 0L);
        QCOMPARE(option("db_betriebsbezogen"), changed ? copy : before);
        QCOMPARE(o->Text6[0]->text(), changed ? copy : before);
        // Only the locked record leads to a log entry.
        QCOMPARE(m_app->fx.log().isEmpty(), choice != QLatin1String("unstored"));
        if (choice == QLatin1String("unstored"))
            lockOptions(false);
    }

    // Command12[0] switches the data kind. vbNo leaves the kind and the enabled group unchanged,
    // and vbYes moves to the report kind. In that case the form, the window title, the open file
    // in Verz_DB, the business recordset and the stored option must all follow the switch.
    void switchesTheDataKind()
    {
        Frm_Optionen *o = openOptionen(*m_app);
        QVERIFY(o);
        m_app->fx.answer = platform::vbNo;
        o->Command12[0]->click();
        QCOMPARE(G().Datenart_aktuell.toString(), QStringLiteral("BETRIEBSBEZOGEN"));
        QVERIFY(o->Frame1[0]->isEnabled());

        m_app->fx.answer = platform::vbYes;
        // Drops the boxes from the refused switch, so the comparison holds only this click's
        // question and report.
        platform::MessageService::clearRecorded();
        o->Command12[0]->click();
        const QString title = QStringLiteral("Ändern der Daten-Art von ''Betriebsbezogen'' in ''Meldungsbezogen''|");
        const QString question = title + QStringLiteral("36|Wollen Sie wirklich die Daten-Art wechseln?\n");
        QCOMPARE(m_app->boxes(), QStringList({question, kInfoTitle + QStringLiteral("Der Daten-Art wurde geändert!\n"
                                                                                 "Neue Daten-Art: ''MELDUNGSBEZOGEN''")}));
        QVERIFY(!o->Frame1[0]->isEnabled() && !o->Command12[0]->isEnabled());
        QVERIFY(o->Frame1[1]->isEnabled() && o->Command12[1]->isEnabled() && o->Text6[1]->isEnabled());
        QCOMPARE(m_app->main->windowTitle(), QStringLiteral("PLOXA_4x_Access (meldungsbezogene Daten)"));
        QCOMPARE(G().Datei_DB_offen, G().Verz_DB + QStringLiteral("px_4x_m.mdb"));
        QVERIFY(G().RS_betrieb->isOpen());
        QCOMPARE(option("datenart"), QStringLiteral("MELDUNGSBEZOGEN"));

        // The answer is still vbYes, so Command12[1] switches straight back to the business kind
        // and its file.
        o->Command12[1]->click();
        QVERIFY(o->Frame1[0]->isEnabled() && !o->Frame1[1]->isEnabled());
        QCOMPARE(m_app->main->windowTitle(), QStringLiteral("PLOXA_4x_Access (betriebsbezogene Daten)"));
        QCOMPARE(G().Datei_DB_offen, G().Verz_DB + QStringLiteral("px_4x_b.mdb"));
        QVERIFY(m_app->fx.log().isEmpty());

        // A kind the options record cannot take is not reported as changed,
        // and the clerk goes on with the kind that the next start opens too.
        lockOptions(true);
        platform::MessageService::clearRecorded();
        o->Command12[0]->click();
        lockOptions(false);
        QCOMPARE(m_app->boxes(),
                 QStringList({question, title + QStringLiteral("48|Die Daten-Art konnte nicht geändert werden!")}));
        QCOMPARE(G().Datenart_aktuell.toString(), QStringLiteral("BETRIEBSBEZOGEN"));
        QCOMPARE(option("datenart"), QStringLiteral("BETRIEBSBEZOGEN"));
        QCOMPARE(G().Datei_DB_offen, G().Verz_DB + QStringLiteral("px_4x_b.mdb"));
        QVERIFY(G().RS_betrieb->isOpen());
        QVERIFY(o->Frame1[0]->isEnabled() && !o->Frame1[1]->isEnabled());
        QCOMPARE(m_app->main->windowTitle(), QStringLiteral("PLOXA_4x_Access (betriebsbezogene Daten)"));
        QVERIFY(!m_app->fx.log().isEmpty());
    }

    void emptiesTheDatabase_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("lastBox"); // after the question; empty: none
        QTest::newRow("No") << "no" << 1 << "";
        QTest::newRow("Yes") << "yes" << 0 << "Datenbank leeren!|64|Die Datenbank wurde gelöscht und ersetzt!";
        QTest::newRow("template missing") << "no template" << 1 << "Datenbank leeren!|48|Die leere Datenbank-Vorlage";
        QTest::newRow("database missing") << "no database" << 1 << "";
        QTest::newRow("journal of a killed program beside it") << "journal" << 0
                                                             << "Datenbank leeren!|64|Die Datenbank wurde gelöscht und ersetzt!";
    }

    void emptiesTheDatabase()
    {
        QFETCH(QString, situation);
        QFETCH(int, rowsAfter);
        QFETCH(QString, lastBox);
        // One seeded row: 1 afterwards means the file was left alone, and 0 means it was replaced
        // by an empty one.
        G().Datenbank_Daten->execute(
            QStringLiteral("INSERT INTO betrieb ([betr-nr], [betr-hist-nr]) VALUES ('4711', '1')"));
        Frm_Optionen *o = openOptionen(*m_app);
        QVERIFY(o);
        const QString offen = G().Datei_DB_offen;
        if (situation == QLatin1String("no"))
            m_app->fx.answer = platform::vbNo;
        // Removes the fixture's px_4x_b.mdb at the top level, which is the file the replacement is
        // made from.
        if (situation == QLatin1String("no template"))
            QVERIFY(QFile::remove(m_app->fx.path(QStringLiteral("px_4x_b.mdb"))));
        // A missing open file leads to the question alone, with no second box. The real file keeps
        // its row because the path is restored after the click.
        if (situation == QLatin1String("no database"))
            G().Datei_DB_offen = m_app->fx.path(QStringLiteral("DB/fehlt.mdb"));
        if (situation == QLatin1String("journal")) {
            // A program killed in a transaction leaves its journal: the old
            // file's pages, which must not be played into the new file.
            const QByteArray path = QFile::encodeName(offen);
            // A second plain SQLite connection writes 2000 rows of 500-character text in one
            // transaction. With cache_size=1 the changed pages cannot stay in memory, so the
            // rollback journal is on disk while the transaction is still open.
            sqlite3 *other = nullptr;
            QCOMPARE(sqlite3_open(path.constData(), &other), SQLITE_OK);
            QCOMPARE(sqlite3_exec(other,
                                  "PRAGMA cache_size=1; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                  "FROM n WHERE i < 2000) INSERT INTO betrieb ([betr-nr], [b-eintr-name]) SELECT i, "
                                  "printf('%0500d', i) FROM n",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            // The journal is copied aside while it is hot. After ROLLBACK and close have taken the
            // journal away, the copy is renamed back, which leaves the state of a program killed
            // mid-transaction.
            QVERIFY(QFile::copy(offen + QStringLiteral("-journal"), offen + QStringLiteral(".hot")));
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            QVERIFY(QFile::rename(offen + QStringLiteral(".hot"), offen + QStringLiteral("-journal")));
        }
        // Empties the database of the business kind, group 0.
        o->Command4[0]->click();
        G().Datei_DB_offen = offen;

        const QStringList boxes = m_app->boxes();
        // The first box is always the question. Only its start is compared because its text goes
        // on.
        QVERIFY(boxes.value(0).startsWith(QStringLiteral("Datenbank leeren!|20|Die Ploxa-Access-Datenbank wird "
                                                         "gelöscht und durch eine neue ersetzt.\n")));
        QCOMPARE(boxes.size(), lastBox.isEmpty() ? 1 : 2);
        if (!lastBox.isEmpty())
            QVERIFY2(boxes[1].startsWith(lastBox), qPrintable(boxes[1]));
        QCOMPARE(businessRows(), long(rowsAfter));
        QVERIFY(G().RS_betrieb->isOpen());
        QVERIFY(m_app->fx.log().isEmpty());
        // No half-copied file stays behind.
        QDir db(m_app->fx.path(QStringLiteral("DB")));
        // Hidden files are listed too, so a leftover temporary file with ".leer" in its name
        // cannot escape the check.
        QCOMPARE(db.entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".leer")), QStringList());
        if (situation == QLatin1String("journal")) {
            // After the replacement the stale journal is gone, and the integrity check on the new
            // file reports "ok". If the old pages had been played into the new file, the check
            // would not pass this way.
            QVERIFY(!QFile::exists(offen + QStringLiteral("-journal")));
            sqlite3 *check = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(offen).constData(), &check), SQLITE_OK);
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(check, "PRAGMA integrity_check", -1, &st, nullptr);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            const QString verdict = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            sqlite3_close(check);
            QCOMPARE(verdict, QStringLiteral("ok"));
        }
    }

    void showsAndDeletesTheLog()
    {
        Frm_Optionen *o = openOptionen(*m_app);
        QVERIFY(o);
        // With no log file, showing and deleting both answer with the same box under their own
        // titles.
        const QString none = QStringLiteral("|64|Es wurde keine Error-Log-Datei gefunden!");
        o->Command2[0]->click();
        o->Command2[1]->click();
        QCOMPARE(m_app->boxes(), QStringList({QStringLiteral("Anzeigen der Error-Log-Datei") + none,
                                           QStringLiteral("Löschen der Error-Log-Datei") + none}));

        // Writes one record so that a log file exists before showing and deleting.
        Error_Log(QStringLiteral("Test"), QString(), 5, QString(), QString(), 0);
        platform::MessageService::clearRecorded();
        o->Command2[0]->click();
        // Showing the log hands the path of Log/ERROR.LOG to the fixture's opener instead of
        // raising a box.
        QCOMPARE(m_app->fx.opened, QStringList{m_app->fx.path(QStringLiteral("Log/ERROR.LOG"))});
        o->Command2[1]->click();
        QCOMPARE(m_app->boxes(),
                 QStringList{QStringLiteral("Löschen der Error-Log-Datei|64|Die Error-Log-Datei wurde gelöscht!")});
        QVERIFY(m_app->fx.log().isEmpty());
        // Deleting the file leaves the logged flag at 1.
        QCOMPARE(G().Fehler_geloggt, qint16(1));

        // The flag is still set, so the next record opens the new file without a banner.
        Error_Log(QStringLiteral("Test"), QString(), 5, QString(), QString(), 0);
        // The new file starts directly with a line of 38 dashes followed by CRLF.
        QVERIFY(m_app->fx.log().startsWith(QByteArray(38, '-') + "\r\n"));
    }
};

// QTEST_MAIN creates a widget application here, which the form and the main window need.
QTEST_MAIN(TestOptionen)
#include "tst_optionen.moc"
