/*
 * Tests the business list and the person list together over a few hand-made rows. It checks which
 * rows each list shows under the municipality filter and the view options, where each stands after
 * its first activation, how a click into a sample field sorts, when each refuses to open, and what
 * taking a row leaves in the record window. recordTheRecordWindow swaps the record window's hooks
 * for lambdas that log into m_recordWindow and count m_optionsShown, so a test sees what would be
 * shown without showing it. The data comes from standardBusinesses, standardPersons or rows
 * inserted by the test, and must be in place before the list is opened through its menu function;
 * init and cleanup give each slot freshly set-up windows.
 */
#include "SelectFixture.h"

#include "record/LoadBusiness.h"
#include "select/BusinessList.h"
#include "select/PersonList.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>

namespace {
// Keys of the two menu items in the fixture's marks; the tests expect true while that list is open
// and false once it is closed or has refused to open.
const QString kBusinessItem = QStringLiteral("menue_suchen_betrieb");
const QString kPersonItem = QStringLiteral("menue_suchen_person");
// Every business number that option 0 lists in sortByClickedField, in number order: 2006 appears
// twice for its two location addresses, and 2005, with only a type-"2" address, does not appear.
const QStringList kAll{"1001", "1002", "1003", "2004", "2006", "2006", "2009", "3007", "3008"};
// Status text after a person is taken from the ordinary list, or after "zurück" from a
// representative.
const QString kPersonsHeader = QStringLiteral("Anzeige: Personendaten (nat. und jur. Person)");

// A null pointer stores Null; an empty C string stores an empty string.
QVariant text(const char *s)
{
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}
} // namespace

// The business and the person list over a few rows: which rows they list,
// where they stand, how they sort, open and are left, and what they show.
class TestSelectionLists : public QObject
{
    Q_OBJECT
    ListFixture m_fx;
    // How often the options window would have been shown, counted by the hook that
    // recordTheRecordWindow installs.
    int m_optionsShown = 0;
    // In call order, what the record window would have done: "record view", "tab N" and each
    // status text.
    QStringList m_recordWindow;

    // The options window and the record window recorded instead of shown.
    void recordTheRecordWindow()
    {
        // Both members are reset here, so a test that calls this before opening a list sees only
        // its own calls.
        m_optionsShown = 0;
        m_recordWindow.clear();
        FormHooks &f = G().forms;
        f.showOptionen = [this] { ++m_optionsShown; };
        f.showRecordView = [this] { m_recordWindow << QStringLiteral("record view"); };
        // Tab numbers are logged as text, e.g. "tab 0" after a business is taken.
        f.setTab = [this](int tab) { m_recordWindow << QStringLiteral("tab %1").arg(tab); };
        f.setStatusText = [this](const QString &t) { m_recordWindow << t; };
    }

    // A business without a key, '999' notifications, an empty end date (counts
    // as ended), no location address, two location addresses, a business
    // ended in an unmarked municipality.
    void standardBusinesses()
    {
        // An ende of {} leaves the end date Null. 3007's "" and the two dates mark businesses as
        // ended, so "Abgemeldete" lists 1003 and 3007 but not 2009, which lies in unmarked
        // 03003000.
        const struct
        {
            const char *kz, *nr, *name, *meldArt;
            QVariant ende;
        } rows[] = {{"01001000", "1001", "äpfel und Birnen", "100", {}},
                    {"01001000", "1002", "Abgemeldet 999", "999", {}},
                    {"02002000", "1003", "Beendet GmbH", "100", "01.01.2020"},
                    {"03003000", "2004", "Fremde Gemeinde", "100", {}},
                    {"01001000", "2005", "Nur Postanschrift", "100", {}},
                    {"02002000", "2006", "Müller Bau", "100", {}},
                    {"03003000", "2009", "Erloschen Nord", "100", "30.06.2021"},
                    {"02002000", "3007", "Leeres Ende", "999", ""},
                    {"", "3008", "O'Brien Zander", "100", {}}};
        for (const auto &r : rows)
            m_fx.business(r.kz, r.nr, QString::fromUtf8(r.name), r.meldArt, r.ende);
        // Location addresses of type "1" for seven businesses; 2006 gets two below and 2005 none.
        for (const char *nr : {"1001", "1002", "1003", "2004", "2009", "3007", "3008"})
            m_fx.address(nr, "1", QStringLiteral("Kiel"), QStringLiteral("Hauptstraße"));
        // 2005's only address is of type "2", so it is missing from every list checked here.
        m_fx.address("2005", "2", QStringLiteral("Kiel"), QStringLiteral("Postfach"));
        m_fx.address("2006", "1", QStringLiteral("Lübeck"), QStringLiteral("Am Markt"));
        // A second location address gives 2006 a second row in the list.
        m_fx.address("2006", "1", QStringLiteral("Eutin"), QStringLiteral("Bahnhofstraße"));
        // 3007 also has a type-"3" address, yet it is listed only once.
        m_fx.address("3007", "3", QStringLiteral("Plön"), QStringLiteral("Seeweg"));
        // With the filter on, 2004 and 2009 in 03003000 drop out under these marks, while 3008's
        // empty key stays in.
        m_fx.standardMunicipalities();
    }

    // A single business in 01001000 with a location address.
    void oneBusiness()
    {
        m_fx.business("01001000", "1001", QStringLiteral("Eins"));
        m_fx.address("1001", "1", QStringLiteral("Kiel"), QStringLiteral("Hauptstraße"));
    }

    // Returns null when the menu click left no business list loaded.
    Frm_Auswahl_Betr *openBusinesses()
    {
        MDIForm1_menue_suchen_betrieb_Click();
        return Frm_Auswahl_Betr::loaded();
    }

    // Column 1 holds the business number.
    static QStringList listed(Frm_Auswahl_Betr *list)
    {
        QStringList numbers;
        for (int r = 0; r < list->gridModel->rowCount(); ++r)
            numbers << list->gridModel->cellText(r, 1);
        return numbers;
    }

    // The current row's business number, read through the table-qualified column name.
    static QString current(Frm_Auswahl_Betr *list) { return ListFixture::current(list, QStringLiteral("betrieb.betr-nr")); }

    // On the option's circle: its text may end left of its middle.
    static void choose(QRadioButton *option)
    {
        // The click goes 8 px from the left edge, at half the height.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
    }

    // Callers give jpName for a juridical person and famName for a natural one; the other name
    // stays Null.
    static void person(const char *nr, const char *art, const char *jpName, const char *famName)
    {
        SelectFixture::person(nr, art, text(jpName), text(famName));
    }

    // jp names the juridical person the linked person represents in that business; when it is left
    // out, the link is an ordinary one.
    static void link(const char *betrNr, const char *persNr, const char *jp = nullptr)
    {
        SelectFixture::link(betrNr, persNr, text(jp));
    }

    // P001 in two businesses; P002 a juridical person in 1001 with the
    // representatives P003 and P006 (P006 represents it in 1002 as well);
    // P008 a juridical person without representatives; a link without its
    // person and one without its business.
    void standardPersons()
    {
        m_fx.business("01001000", "1001", QStringLiteral("Bäckerei Adler"));
        m_fx.business("02002000", "1002", QStringLiteral("Malerei Berg"));
        m_fx.business("03003000", "1003", QStringLiteral("Fremd GmbH"));
        // An empty key rather than Null: the filter still lets 1004 through when nothing is
        // marked.
        m_fx.business("", "1004", QStringLiteral("Ohne Gemeinde"));
        const char *natural[][2] = {{"P001", "Müller"}, {"P003", "Schmidt"}, {"P004", "o'Neill"},
                                    {"P005", "Zander"}, {"P006", "Meier"}};
        for (const auto &p : natural)
            person(p[0], "NP", nullptr, p[1]);
        person("P002", "JP", "Adler GmbH", nullptr);
        person("P008", "JP", "Leer AG", nullptr);
        // Nine of these links are listed; the ones to P999 and to business 9999 have no
        // counterpart and never appear.
        const char *links[][3] = {{"1001", "P001", nullptr}, {"1002", "P001", nullptr}, {"1001", "P002", nullptr},
                                  {"1001", "P003", "P002"},  {"1003", "P004", nullptr}, {"1004", "P005", nullptr},
                                  {"1001", "P006", "P002"},  {"1002", "P006", "P002"},  {"1003", "P008", nullptr},
                                  {"1002", "P999", nullptr}, {"9999", "P001", nullptr}};
        for (const auto &l : links)
            link(l[0], l[1], l[2]);
        m_fx.standardMunicipalities();
    }

    // Returns null when the menu click left no person list loaded.
    Frm_Auswahl_Pers *openPersons()
    {
        MDIForm1_menue_suchen_person_Click();
        return Frm_Auswahl_Pers::loaded();
    }

    // "pers-nr/betr-nr" of every row, in list order.
    static QStringList rows(Frm_Auswahl_Pers *list)
    {
        QStringList out;
        for (int r = 0; r < list->gridModel->rowCount(); ++r)
            out << list->gridModel->cellText(r, 0) + QLatin1Char('/') + list->gridModel->cellText(r, 3);
        return out;
    }

    // Pass "betr-nr" to read the business of the current row.
    static QString current(Frm_Auswahl_Pers *list, const char *column = "pers-nr")
    {
        return ListFixture::current(list, QString::fromLatin1(column));
    }

    QString shown(const char *column) const
    {
        // A column name containing "pers" is read from the person view, any other from the
        // business view.
        const BoundView *view = QByteArray(column).contains("pers") ? m_fx.start->DATA_PERS : m_fx.start->DATA_BETR;
        return view->currentValue(QString::fromLatin1(column)).toString();
    }

    // The record window on business 1001 with its juridical person current.
    void showJuridicalPerson(int tab)
    {
        // Business 1001's person view holds P001 and P002, so one step on from the first reaches
        // P002.
        DB_Load_DATA(QStringLiteral("01001000"), QStringLiteral("1001"), QStringLiteral("1"));
        m_fx.start->showRecordView();
        m_fx.start->SSTab1->setCurrentIndex(tab);
        m_fx.start->DATA_PERS->navigateNext();
        QCOMPARE(shown("pers-nr"), QStringLiteral("P002"));
    }

private slots:
    void init() { QVERIFY(m_fx.setUpWindows()); }

    void cleanup() { m_fx.tearDownWindows(); }

    void switchingChildrenEmptiesTheFields_data()
    {
        QTest::addColumn<bool>("persons");
        QTest::newRow("business list") << false;
        QTest::newRow("person list") << true;
    }

    void switchingChildrenEmptiesTheFields()
    {
        QFETCH(bool, persons);
        // Each row builds only the data of the list it opens.
        persons ? standardPersons() : standardBusinesses();
        SelectionWindow *list = ListFixture::openList(persons);
        QVERIFY(list);
        auto *own = qobject_cast<QMdiSubWindow *>(list->parentWidget());
        // A newly opened list is the area's active child.
        QCOMPARE(m_fx.area->activeSubWindow(), own);
        QLineEdit *field = list->Text1[persons ? 2 : 1];
        // "sch" in the person list makes P003 current; "20" in the business list makes 2004
        // current, the first number beginning with 20 in number order.
        ListFixture::type(field, persons ? QStringLiteral("sch") : QStringLiteral("20"));
        const QString key = persons ? QStringLiteral("pers-nr") : QStringLiteral("betrieb.betr-nr");
        const QString found = ListFixture::current(list, key);
        QCOMPARE(found, persons ? QStringLiteral("P003") : QStringLiteral("2004"));
        QCOMPARE(ListFixture::openList(persons), list); // the busy flag keeps the open list as it is
        // Opening again while busy closed no further children: the count stays at one.
        QCOMPARE(m_fx.closeChildCalls, 1);
        // A top-level window (a message box) takes the activation and gives
        // it back: that is no new activation of the list.
        QWidget box;
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        m_fx.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fx.main));
        m_fx.area->setActiveSubWindow(own);
        // Getting the activation back from a top-level window leaves the sample text and the
        // current row as they were.
        QVERIFY(!field->text().isEmpty());
        QCOMPARE(ListFixture::current(list, key), found);

        // A real switch to another child and back empties the field and returns to the first row;
        // the totals are 9 persons and 7 businesses.
        m_fx.area->setActiveSubWindow(m_fx.other);
        m_fx.area->setActiveSubWindow(own);
        QCOMPARE(field->text(), QString());
        QCOMPARE(ListFixture::current(list, key), persons ? QStringLiteral("P001") : QStringLiteral("1001"));
        QCOMPARE(list->Label1->text(), persons ? QStringLiteral("Person Nr. 1 von 9") : QStringLiteral("Betrieb Nr. 1 von 7"));
    }

    void showsAllItHolds_data()
    {
        QTest::addColumn<bool>("persons");
        QTest::addColumn<bool>("recordWindowMaximized");
        // One row for each of the four combinations of list and record window state.
        for (const bool persons : {false, true})
            for (const bool maximized : {false, true})
                QTest::addRow("%s, record window %s", persons ? "person list" : "business list",
                              maximized ? "maximized" : "normal")
                    << persons << maximized;
    }

    // The whole window at its size, and every column caption whole, with the
    // record window as the clerk left it behind it.
    void showsAllItHolds()
    {
        QFETCH(bool, persons);
        QFETCH(bool, recordWindowMaximized);
        persons ? standardPersons() : standardBusinesses();
        m_fx.layOutAsStarted(recordWindowMaximized);
        SelectionWindow *list = ListFixture::openList(persons);
        QVERIFY(list);
        // Column indexes, each with a number, that hiddenParts is given for the grid: five for the
        // person list, three for the business list.
        const QMap<int, int> keyColumns = persons ? QMap<int, int>{{0, 12}, {3, 12}, {4, 4}, {6, 8}, {7, 12}}
                                                  : QMap<int, int>{{0, 8}, {1, 12}, {2, 4}};
        // An empty string means nothing of the window or of these columns is cut off.
        QCOMPARE(hiddenParts(m_fx.area, list, list->DBGrid1, keyColumns), QString());
        QHeaderView *header = list->DBGrid1->horizontalHeader();
        // The header keeps a margin around its text; a caption may be broken
        // between its words where the header is high enough for it.
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        QStringList cut;
        for (int c = 0; c < header->count(); ++c) {
            const QString caption = list->gridModel->headerData(c, Qt::Horizontal).toString();
            // Section width and header height, each less the margin on both sides.
            const QRect room(0, 0, header->sectionSize(c) - margin, header->height() - margin);
            // The wrapped caption's bounding box; a caption needing 90 px where 80 px are free is
            // reported.
            const QRect need = header->fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, caption);
            if (need.width() > room.width() || need.height() > room.height())
                cut << QStringLiteral("\"%1\" needs %2x%3, has %4x%5")
                           .arg(caption).arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
        }
        // Every cut caption is named with its needed and available size.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void businessListNotOpened_data()
    {
        QTest::addColumn<QString>("setup");
        // The reply the fixture gives to the box.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("optionsShown");
        // Each box is recorded as "title|number|text".
        const QString title = QStringLiteral("Auswahlliste Betrieb!|");
        // The question asked when the filter is on but no municipality is marked.
        const QString question = title + QStringLiteral("36|Filter ist aktiviert, aber keine Gemeindekennzahl "
                                                        "festgelegt!\n\nWollen Sie eine auswählen?\n");
        // With no business at all, the list opens nothing and shows only the "no rows" box.
        QTest::newRow("empty table") << "empty" << 1 << title + "64|Es wurden in der Datenbank keine Sätze gefunden!"
                                     << 0;
        // The reply of the "yes" row makes the list show the options window once; the "no" reply
        // shows nothing further.
        QTest::newRow("nothing marked, yes") << "unmarked" << 6 << question << 1;
        QTest::newRow("nothing marked, no") << "unmarked" << 7 << question << 0;
        // A marked municipality without any businesses gives a box pointing at the options.
        QTest::newRow("marked without businesses")
            << "foreign" << 1
            << title + "64|Bitte wählen Sie im Menüpunkt ''Optionen'',\neine gültige Gemeindekennzahl aus!" << 0;
    }

    void businessListNotOpened()
    {
        // The hooks must be in place before the list is opened, so that a shown options window is
        // counted.
        recordTheRecordWindow();
        QFETCH(QString, setup);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(int, optionsShown);
        if (setup != QLatin1String("empty")) {
            oneBusiness();
            G().Gemeindefilter_aktiv = true;
            // 01001000 is stored unmarked, and 05005000 is marked only in the "foreign" row, so
            // the "unmarked" rows have no mark at all.
            m_fx.municipality("01001000", false);
            m_fx.municipality("05005000", setup == QLatin1String("foreign"));
        }
        m_fx.answer = answer;
        QVERIFY(!openBusinesses());
        QCOMPARE(ListFixture::onlyBox(), box);
        QCOMPARE(m_optionsShown, optionsShown);
        // Each refusal has still closed the other children once.
        QCOMPARE(m_fx.closeChildCalls, 1);
        QCOMPARE(m_fx.marks.value(kBusinessItem), false);
        // The business view's source reads "betrieb" afterwards.
        QCOMPARE(m_fx.start->DATA_BETR->RecordSource(), QStringLiteral("betrieb"));
        // Pending deferred deletions run first, so a list scheduled for deletion does not count as
        // a child.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_fx.area->findChildren<Frm_Auswahl_Betr *>().isEmpty());
    }

    // With the filter on; without it the views are checked against a large
    // data set in tst_listrows.
    void filteredViewsListTheRightBusinesses_data()
    {
        QTest::addColumn<int>("option"); // -1: as opened
        QTest::addColumn<QStringList>("numbers");
        // As opened: 1002 and 3007, with '999', drop out while the ended 1003 stays; 2004 and 2009
        // drop out for their unmarked municipality.
        QTest::newRow("opened") << -1 << QStringList{"1001", "1003", "2006", "2006", "3008"};
        // "Alle" brings back the '999' businesses, still without 2004 and 2009.
        QTest::newRow("Alle") << 0 << QStringList{"1001", "1002", "1003", "2006", "2006", "3007", "3008"};
        // "Aktuelle" shows 1002 again but leaves out the ended 1003 and 3007.
        QTest::newRow("Aktuelle") << 1 << QStringList{"1001", "1002", "2006", "2006", "3008"};
        // "Abgemeldete" lists the dated 1003 and 3007 with its empty end date; 2009 is ended too,
        // but its municipality is unmarked.
        QTest::newRow("Abgemeldete") << 2 << QStringList{"1003", "3007"};
    }

    void filteredViewsListTheRightBusinesses()
    {
        QFETCH(int, option);
        QFETCH(QStringList, numbers);
        standardBusinesses();
        // The filter is switched on before opening, since the list uses it when it is built.
        G().Gemeindefilter_aktiv = true;
        Frm_Auswahl_Betr *list = openBusinesses();
        QVERIFY(list && list->isVisible());
        QCOMPARE(m_fx.marks.value(kBusinessItem), true);
        if (option >= 0)
            choose(list->Option1[size_t(option)]);
        QCOMPARE(listed(list), numbers);
        QVERIFY(MessageService::recorded().empty());
    }

    void sortByClickedField_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("firstAfterOne");
        QTest::addColumn<QString>("firstAfterTwo");
        // In number order the names run from "äpfel" to "O'Brien": the umlaut
        // must count as an a, or the first click never sorts descending.
        QTest::newRow("name") << 3 << "3008" << "1001";
        // The list opens in ascending number order, so the first click puts 3008 first and the
        // second click puts 1001 first.
        QTest::newRow("number") << 1 << "3008" << "1001";
        // Field 2 has equal values in the first and last row, so even the first click sorts
        // ascending, and 1001 is first after both clicks.
        QTest::newRow("equal first and last sorts ascending") << 2 << "1001" << "1001";
    }

    void sortByClickedField()
    {
        QFETCH(int, field);
        QFETCH(QString, firstAfterOne);
        QFETCH(QString, firstAfterTwo);
        standardBusinesses();
        Frm_Auswahl_Betr *list = openBusinesses();
        QVERIFY(list);
        // Two sample fields are filled first, so the loop below sees that a sort click empties all
        // of them.
        ListFixture::type(list->Text1[0], QStringLiteral("0"));
        ListFixture::type(list->Text1[4], QStringLiteral("L"));
        QTest::mouseClick(list->Text1[size_t(field)], Qt::LeftButton);
        for (QLineEdit *t : list->Text1)
            QCOMPARE(t->text(), QString());
        // After a sort, the current row is the new first row.
        QCOMPARE(current(list), firstAfterOne);
        QCOMPARE(list->gridModel->cellText(0, 1), firstAfterOne);
        QCOMPARE(list->Label1->text(), QStringLiteral("Betrieb Nr. 1 von 7")); // '999' stays out
        // A second click on the same field reverses the direction.
        QTest::mouseClick(list->Text1[size_t(field)], Qt::LeftButton);
        QCOMPARE(list->gridModel->cellText(0, 1), firstAfterTwo);
        choose(list->Option1[0]); // rebuilds the whole query in number order
        QCOMPARE(listed(list), kAll);
        QVERIFY(MessageService::recorded().empty());
    }

    void firstActivationStandsOnAStreet_data()
    {
        QTest::addColumn<QVariantList>("streets"); // of 1001 to 1004
        QTest::addColumn<QString>("current");
        // 1001 and 1002 have Null streets, so 1003 is the first row with a street.
        QTest::newRow("streets from the third on") << QVariantList{{}, {}, "Weg 3", "Weg 4"} << "1003";
        // An empty street counts as a street, so the list stands on 1002.
        QTest::newRow("an empty street is one") << QVariantList{{}, "", {}, "Weg 4"} << "1002";
        // With every street Null, the list stays on its first row.
        QTest::newRow("no street: the first row") << QVariantList{{}, {}, {}, {}} << "1001";
    }

    // The first activation empties the six sample texts, and the last one
    // emptied, the street's, decides where the list stands: on the first
    // row whose street is not Null.
    void firstActivationStandsOnAStreet()
    {
        QFETCH(QVariantList, streets);
        QFETCH(QString, current);
        for (int i = 0; i < streets.size(); ++i) {
            const QString nr = QString::number(1001 + i);
            m_fx.business("01001000", nr, QStringLiteral("Firma %1").arg(i));
            // Inserted directly so that b-strasse takes the QVariant as given, Null included.
            SelectFixture::insert("betrieb_adresse", {{"betr-nr", nr}, {"betr-hist-nr", "1"}, {"b-adr-art", "1"},
                                                      {"b-ort", "Kiel"}, {"b-strasse", streets.at(i)}});
        }
        Frm_Auswahl_Betr *list = openBusinesses();
        QVERIFY(list);
        QCOMPARE(TestSelectionLists::current(list), current);
        // Row and label follow from the number: 1003 gives row 2 and "Betrieb Nr. 3 von 4".
        QCOMPARE(list->DBGrid1->currentIndex().row(), current.toInt() - 1001);
        QCOMPARE(list->Label1->text(), QStringLiteral("Betrieb Nr. %1 von 4").arg(current.toInt() - 1000));
    }

    void okTakesTheChosenBusiness_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("OK") << false;
        QTest::newRow("double-click") << true;
    }

    void okTakesTheChosenBusiness()
    {
        recordTheRecordWindow();
        QFETCH(bool, doubleClick);
        standardBusinesses();
        // "zurück" is shown first, so the test sees that taking a business hides it.
        m_fx.start->Command3->setVisible(true);
        Frm_Auswahl_Betr *list = openBusinesses();
        QVERIFY(list);
        QTableView *grid = list->DBGrid1;
        // The centre of row 3, column 3; in the opened order 1001, 1003, 2004, 2006 row 3 is 2006.
        const QPoint cell = grid->visualRect(list->gridModel->index(3, 3)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(current(list), QStringLiteral("2006"));
        QCOMPARE(list->Label1->text(), QStringLiteral("Betrieb Nr. 4 von 7"));
        // A double-click on the row has to act like OK.
        if (doubleClick)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        else
            QTest::mouseClick(list->Command1[0], Qt::LeftButton);
        // Taking the business shows the record view, then tab 0, then the status text, in that
        // order.
        QCOMPARE(m_recordWindow, (QStringList{"record view", "tab 0", "Anzeige: Meldedaten"}));
        QVERIFY(m_fx.start->Command3->isHidden()); // "zurück" belonged to a representative
        QCOMPARE(m_fx.start->DATA_BETR->currentValue(QStringLiteral("betr-nr")).toString(), QStringLiteral("2006"));
        QVERIFY(!Frm_Auswahl_Betr::loaded());
        QCOMPARE(m_fx.marks.value(kBusinessItem), false);
    }

    void buttonsOnAnEmptyList()
    {
        recordTheRecordWindow();
        oneBusiness();
        Frm_Auswahl_Betr *list = openBusinesses();
        QVERIFY(list);
        // Option 2 on the single business that is not ended leaves the list empty: "Betrieb Nr. 0
        // von 0".
        choose(list->Option1[2]);
        QCOMPARE(list->Label1->text(), QStringLiteral("Betrieb Nr. 0 von 0"));
        // OK (0) and buttons 3 and 4 do nothing on an empty list: no record window call, no box,
        // and the list stays open.
        for (int i : {0, 3, 4})
            QTest::mouseClick(list->Command1[size_t(i)], Qt::LeftButton);
        // Typing into a sample field and clicking it on the empty list is harmless too.
        ListFixture::type(list->Text1[3], QStringLiteral("x"));
        QTest::mouseClick(list->Text1[3], Qt::LeftButton);
        QCOMPARE(Frm_Auswahl_Betr::loaded(), list);
        QVERIFY(m_recordWindow.isEmpty());
        QVERIFY(MessageService::recorded().empty());
        // Abbrechen still closes the list and clears its mark.
        QTest::mouseClick(list->Command1[1], Qt::LeftButton);
        QVERIFY(!Frm_Auswahl_Betr::loaded());
        QCOMPARE(m_fx.marks.value(kBusinessItem), false);
    }

    void failingSearchShowsABox()
    {
        standardBusinesses();
        Frm_Auswahl_Betr *list = openBusinesses();
        QVERIFY(list);
        engine::releaseFile(m_fx.workPath); // the database goes away under the open list
        // Typing starts a search, which fails; exactly one box appears, starting with the search
        // message.
        ListFixture::type(list->Text1[1], QStringLiteral("2"));
        QCOMPARE(MessageService::recorded().size(), size_t(1));
        QVERIFY(MessageService::recorded()[0].text.startsWith(QStringLiteral("Die Suche in der Auswahlliste")));
        // The list stays open after the failed search.
        QCOMPARE(Frm_Auswahl_Betr::loaded(), list);
    }

    void listedRows_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QString>("marked"); // "" keeps the standard marks
        QTest::addColumn<QStringList>("listed");
        // Unfiltered, all nine complete links are listed; the rows are sorted before the
        // comparison.
        QTest::newRow("unfiltered") << false << ""
                                    << QStringList{"P001/1001", "P001/1002", "P002/1001", "P003/1001", "P004/1003",
                                                   "P005/1004", "P006/1001", "P006/1002", "P008/1003"};
        // With the standard marks, P004 and P008, linked only to 1003, drop out.
        QTest::newRow("two marked") << true << ""
                                    << QStringList{"P001/1001", "P001/1002", "P002/1001", "P003/1001", "P005/1004",
                                                   "P006/1001", "P006/1002"};
        // With every mark cleared, only P005 stays, because its business 1004 has the empty key.
        QTest::newRow("none marked: only the empty key") << true << "none" << QStringList{"P005/1004"};
        // The apostrophe goes into a business, a municipality and the filter; P007 of 1005 must
        // still be listed.
        QTest::newRow("key with an apostrophe") << true << "0'5" << QStringList{"P005/1004", "P007/1005"};
    }

    void listedRows()
    {
        QFETCH(bool, filter);
        QFETCH(QString, marked);
        QFETCH(QStringList, listed);
        standardPersons();
        if (!marked.isEmpty()) {
            // All marks are cleared first, so only the municipality added below is marked.
            G().Datenbank_Org->execute(QStringLiteral("UPDATE aktuelleGemeinde SET [markiert] = 0"));
            if (marked != QLatin1String("none")) {
                m_fx.business(marked, "1005", QStringLiteral("Apostroph KG"));
                person("P007", "NP", nullptr, "Kunz");
                link("1005", "P007");
                m_fx.municipality(marked, true);
            }
        }
        // Set before the list is opened, since the list uses it when it is built.
        G().Gemeindefilter_aktiv = filter;
        Frm_Auswahl_Pers *list = openPersons();
        QVERIFY(list && list->isVisible());
        QCOMPARE(m_fx.marks.value(kPersonItem), true);
        QVERIFY(!list->representativesMode());
        QStringList got = rows(list);
        got.sort(); // the order is checked against a large data set in tst_listrows
        QCOMPARE(got, listed);
        // The last column names the juridical person a representative acts for.
        const int p003 = int(rows(list).indexOf(QStringLiteral("P003/1001")));
        // The column check runs only where P003/1001 is listed, which is not the case in the last
        // two rows.
        if (p003 >= 0)
            QCOMPARE(list->gridModel->cellText(p003, 7), QStringLiteral("P002"));
        // A sort by the person number, clicked twice (so ascending again; the
        // direction rule is the shared frame's, checked with the business list),
        // keeps the rows the filter let through.
        QTest::mouseClick(list->Text1[0], Qt::LeftButton);
        QTest::mouseClick(list->Text1[0], Qt::LeftButton);
        QCOMPARE(rows(list), listed);
        // The total counts the listed rows, e.g. "Person Nr. 1 von 7" with two marked
        // municipalities.
        QCOMPARE(list->Label1->text(), QStringLiteral("Person Nr. 1 von %1").arg(listed.size()));
        QVERIFY(MessageService::recorded().empty());
    }

    void personListNotOpened_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("no links") << "no links";
        QTest::newRow("filter matches nothing") << "filter";
        QTest::newRow("juridical person without representatives") << "representatives";
    }

    void personListNotOpened()
    {
        QFETCH(QString, situation);
        // One business in 03003000 with P008, a juridical person without representatives.
        m_fx.business("03003000", "1003", QStringLiteral("Fremd GmbH"));
        person("P008", "JP", "Leer AG", nullptr);
        if (situation != QLatin1String("no links"))
            link("1003", "P008");
        // Only 01001000 is marked, so the filter hides 1003's link.
        m_fx.municipality("01001000", true);
        G().Gemeindefilter_aktiv = situation == QLatin1String("filter");
        if (situation == QLatin1String("representatives")) {
            // Business 1003 is loaded and Command1 asks for P008's representatives, which do not
            // exist.
            DB_Load_DATA(QStringLiteral("03003000"), QStringLiteral("1003"), QStringLiteral("1"));
            m_fx.start->Command1->click();
        } else {
            // Set beforehand, so the check below shows that a refusal leaves the source as it was.
            m_fx.start->DATA_BETR->setRecordSource(QStringLiteral("betrieb"));
            QVERIFY(!openPersons());
            // The menu route closed the other children once before refusing.
            QCOMPARE(m_fx.closeChildCalls, 1);
            QCOMPARE(m_fx.start->DATA_BETR->RecordSource(), QStringLiteral("betrieb"));
        }
        // All three situations end in exactly this one box.
        QCOMPARE(ListFixture::onlyBox(),
                 QStringLiteral("Auswahlliste Personen!|64|Es wurden in der Datenbank keine Sätze gefunden!"));
        QCOMPARE(m_fx.marks.value(kPersonItem), false);
        // Deferred deletions run first, so a window scheduled for deletion does not count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_fx.area->findChildren<Frm_Auswahl_Pers *>().isEmpty());
    }

    void firstActivationStandsOnAMunicipality_data()
    {
        QTest::addColumn<QVariantList>("municipalities"); // of the businesses of P001 to P004
        QTest::addColumn<QString>("current");
        // The first two businesses have a Null key, so the list stands on P003.
        QTest::newRow("keys from the third on") << QVariantList{{}, {}, "01001000", "02002000"} << "P003";
        // An empty key is not Null, so P002's business counts.
        QTest::newRow("an empty key is one") << QVariantList{{}, "", {}, "02002000"} << "P002";
        // With every key Null, the list stays on P001.
        QTest::newRow("no key: the first row") << QVariantList{{}, {}, {}, {}} << "P001";
    }

    // The first activation empties the seven sample texts, and the last one
    // emptied, the municipality's, decides where the list stands: on the
    // first row whose gem-kz is not Null.
    void firstActivationStandsOnAMunicipality()
    {
        QFETCH(QVariantList, municipalities);
        QFETCH(QString, current);
        for (int i = 0; i < municipalities.size(); ++i) {
            // Business 1001+i goes with P00(i+1), e.g. i = 3 gives 1004 and P004; the insert
            // stores Null and "" as given.
            const QByteArray nr = QByteArray::number(1001 + i), pers = "P00" + QByteArray::number(i + 1);
            SelectFixture::insert("betrieb", {{"gem-kz", municipalities.at(i)}, {"betr-nr", nr.constData()},
                                              {"betr-hist-nr", "1"}, {"b-eintr-name", "Firma"}, {"meld-art", "100"}});
            person(pers.constData(), "NP", nullptr, "Meier");
            link(nr.constData(), pers.constData());
        }
        Frm_Auswahl_Pers *list = openPersons();
        QVERIFY(list);
        QCOMPARE(TestSelectionLists::current(list), current);
        // "P002".mid(1) is "002", which gives row 1 and "Person Nr. 2 von 4".
        const int row = current.mid(1).toInt() - 1;
        QCOMPARE(list->DBGrid1->currentIndex().row(), row);
        QCOMPARE(list->Label1->text(), QStringLiteral("Person Nr. %1 von 4").arg(row + 1));
    }

    // A double-click is the shared frame's OK, checked with the business list.
    void leavingTheList_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("OK") << false;
        QTest::newRow("Abbrechen changes nothing") << true;
    }

    void leavingTheList()
    {
        QFETCH(bool, cancel);
        standardPersons();
        // The start picture, a shown "zurück" and a known status text make every change by leaving
        // the list visible.
        m_fx.start->showStartPicture();
        m_fx.start->Command3->setVisible(true);
        m_fx.start->Label2->setText(QStringLiteral("vorher"));
        Frm_Auswahl_Pers *list = openPersons();
        QVERIFY(list);
        // "malerei" in sample field 5 moves to the row of business 1002, P001's second link.
        ListFixture::type(list->Text1[5], QStringLiteral("malerei"));
        QCOMPARE(current(list, "betr-nr"), QStringLiteral("1002"));
        // Command1[0] is OK, Command1[1] is Abbrechen.
        QTest::mouseClick(list->Command1[cancel ? 1 : 0], Qt::LeftButton);
        QVERIFY(!Frm_Auswahl_Pers::loaded());
        QCOMPARE(m_fx.marks.value(kPersonItem), false);
        if (cancel) {
            QCOMPARE(m_fx.start->Label2->text(), QStringLiteral("vorher"));
            // Abbrechen loads nothing, so the business view's source stays empty.
            QVERIFY(m_fx.start->DATA_BETR->RecordSource().isEmpty());
            return;
        }
        // OK shows tab 3 with the views on business 1002 and person P001, and hides the start
        // picture and "zurück".
        QCOMPARE(m_fx.start->SSTab1->currentIndex(), 3);
        QVERIFY(m_fx.start->SSTab1->isVisible() && m_fx.start->Frame_Ueberschrift->isVisible());
        QVERIFY(m_fx.start->Frame_Anzahl->isVisible() && !m_fx.start->Image2->isVisible());
        QVERIFY(!m_fx.start->Command3->isVisible());
        QCOMPARE(m_fx.start->Label2->text(), kPersonsHeader);
        QCOMPARE(shown("betr-nr"), QStringLiteral("1002"));
        QCOMPARE(shown("pers-nr"), QStringLiteral("P001"));
    }

    // With the filter on, the marks must not widen the list beyond the
    // juridical person's representatives in the business shown.
    void representatives_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<bool>("anyMarked");
        QTest::newRow("filter off") << false << true;
        QTest::newRow("filter on") << true << true;
        QTest::newRow("filter on, nothing marked") << true << false;
    }

    void representatives()
    {
        QFETCH(bool, filter);
        QFETCH(bool, anyMarked);
        standardPersons();
        // With no mark at all, the representatives list must still come out the same.
        if (!anyMarked)
            G().Datenbank_Org->execute(QStringLiteral("UPDATE aktuelleGemeinde SET [markiert] = 0"));
        G().Gemeindefilter_aktiv = filter;
        // The list is opened from tab 4, with P002 current.
        showJuridicalPerson(4);
        Frm_Start *start = m_fx.start;
        start->Command1->click();
        Frm_Auswahl_Pers *list = Frm_Auswahl_Pers::loaded();
        QVERIFY(list && list->isVisible());
        QVERIFY(list->representativesMode());
        QCOMPARE(m_fx.marks.value(kPersonItem), true);
        // In all three rows only the representatives in business 1001 are listed; P006's link in
        // 1002 stays out.
        QCOMPARE(rows(list), (QStringList{"P003/1001", "P006/1001"}));
        QCOMPARE(openPersons(), list); // the menu item does nothing while the list is open
        // Neither opening route has closed any child.
        QCOMPARE(m_fx.closeChildCalls, 0);

        // Row 1 is P006.
        list->DBGrid1->selectRow(1);
        QTest::mouseClick(list->Command1[0], Qt::LeftButton);
        QVERIFY(!Frm_Auswahl_Pers::loaded());
        QCOMPARE(m_fx.marks.value(kPersonItem), false);
        // Tab 4 stays, with the representative's text, and "zurück" is shown.
        QCOMPARE(start->SSTab1->currentIndex(), 4);
        QCOMPARE(start->Label2->text(), QStringLiteral("Anzeige: Personendaten (Vertreter einer jur. Person)"));
        QVERIFY(start->Command3->isVisible());
        QCOMPARE(shown("betr-nr"), QStringLiteral("1001"));
        // The person view holds only the chosen representative, through business 1001.
        QCOMPARE(start->DATA_PERS->Recordset()->recordCount(), 1L);
        QCOMPARE(shown("pers-nr"), QStringLiteral("P006"));
        QCOMPARE(start->DATA_PERS->currentValue(QStringLiteral("bez-betr-nr")).toString(), QStringLiteral("1001"));

        // "zurück": the business again, with its own persons only.
        start->Command3->click();
        QVERIFY(!start->Command3->isVisible());
        QCOMPARE(start->SSTab1->currentIndex(), 3);
        QCOMPARE(start->Label2->text(), kPersonsHeader);
        // Back on the business, the person view has its own P001 and P002 and none of the
        // representatives.
        QCOMPARE(start->DATA_PERS->Recordset()->recordCount(), 2L);
        QCOMPARE(shown("pers-nr"), QStringLiteral("P001"));
        QVERIFY(MessageService::recorded().empty());
    }

    void personenAnzeigenDoesNothing_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("busy"); // menu item marked as running
        // P001, a natural person, is made current before the click.
        QTest::newRow("natural person") << "NP" << "";
        // Business 1004 loses its only link, so its person view is empty.
        QTest::newRow("empty person view") << "empty" << "";
        QTest::newRow("import running") << "" << "menue_import_datenbank";
        QTest::newRow("business list open") << "" << "menue_suchen_betrieb";
    }

    void personenAnzeigenDoesNothing()
    {
        QFETCH(QString, situation);
        QFETCH(QString, busy);
        standardPersons();
        showJuridicalPerson(3);
        if (situation == QLatin1String("NP"))
            m_fx.start->DATA_PERS->navigateFirst();
        if (situation == QLatin1String("empty")) {
            G().Datenbank_Daten->execute(
                QStringLiteral("DELETE FROM beziehung_betrieb_person WHERE [bez-betr-nr] = '1004'"));
            // Business 1004 is loaded with its empty key after its links are deleted.
            DB_Load_DATA(QStringLiteral(""), QStringLiteral("1004"), QStringLiteral("1"));
        }
        if (!busy.isEmpty())
            m_fx.marks[busy] = true;
        m_fx.start->Command1->click();
        // In every row the list stays closed, its own mark stays false, the other mark stays set
        // and no box appears.
        QVERIFY(!Frm_Auswahl_Pers::loaded());
        QCOMPARE(m_fx.marks.value(kPersonItem), false);
        if (!busy.isEmpty())
            QCOMPARE(m_fx.marks.value(busy), true);
        QVERIFY(MessageService::recorded().empty());
    }
};

QTEST_MAIN(TestSelectionLists)
#include "tst_selectionlists.moc"
