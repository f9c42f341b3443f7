/*
 * Qt Test cases for the business selection window that the menu handler opens, driven through a
 * ListFixture that builds the database, the main window and its MDI area. Each test fills rows
 * through the fixture and opens the list with open(). It then works the radio options, search
 * fields, grid and buttons with simulated mouse and key events, and checks what the list shows,
 * which row it stands on and what it leaves behind. init() replaces the form hooks with lambdas
 * that count option dialogs and log record-window calls in order, so a test can compare the exact
 * sequence. cleanup() tears the windows down again.
 */
#include "SelectFixture.h"

#include "select/BusinessList.h"

#include <QRadioButton>

namespace {
// Name of the menu entry whose mark the fixture records: true while the list is open, false once
// it closes or fails to open.
const QString kItem = QStringLiteral("menue_suchen_betrieb");
// The full list in number order, as the "Alle" option rebuilds it without the filter: 2005 is
// absent because its only address is of type 2, and 2006 appears twice, once for each of its
// type-1 addresses.
const QStringList kAll{"1001", "1002", "1003", "2004", "2006", "2006", "2009", "3007", "3008"};
} // namespace

class TestBusinessList : public QObject
{
    Q_OBJECT
    ListFixture m_fx;
    // Number of times the options dialog hook ran; init() resets it for each test.
    int m_optionsShown = 0;
    // Ordered log of record view, tab and status text calls, stored as strings that the tests
    // compare whole.
    QStringList m_recordWindow;

    // A business without a key, '999' notifications, an empty end date (counts
    // as ended), no location address, two location addresses, a business
    // ended in an unmarked municipality.
    void standardBusinesses()
    {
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
        // These businesses get one type-1 address each; 3007 also gets a type-3 one below, which
        // adds no second row for it.
        for (const char *nr : {"1001", "1002", "1003", "2004", "2009", "3007", "3008"})
            m_fx.address(nr, "1", QStringLiteral("Kiel"), QStringLiteral("Hauptstraße"));
        m_fx.address("2005", "2", QStringLiteral("Kiel"), QStringLiteral("Postfach"));
        m_fx.address("2006", "1", QStringLiteral("Lübeck"), QStringLiteral("Am Markt"));
        m_fx.address("2006", "1", QStringLiteral("Eutin"), QStringLiteral("Bahnhofstraße"));
        m_fx.address("3007", "3", QStringLiteral("Plön"), QStringLiteral("Seeweg"));
        m_fx.standardMunicipalities();
    }

    void oneBusiness()
    {
        m_fx.business("01001000", "1001", QStringLiteral("Eins"));
        m_fx.address("1001", "1", QStringLiteral("Kiel"), QStringLiteral("Hauptstraße"));
    }

    Frm_Auswahl_Betr *open()
    {
        // Runs the menu handler, then returns the loaded window, or null when opening ended in a
        // message box.
        MDIForm1_menue_suchen_betrieb_Click();
        return Frm_Auswahl_Betr::loaded();
    }

    static QStringList listed(Frm_Auswahl_Betr *list)
    {
        QStringList numbers;
        // Column 1 of the grid holds the business number.
        for (int r = 0; r < list->gridModel->rowCount(); ++r)
            numbers << list->gridModel->cellText(r, 1);
        return numbers;
    }

    static QString current(Frm_Auswahl_Betr *list) { return ListFixture::current(list, QStringLiteral("betrieb.betr-nr")); }

    // On the option's circle: its text may end left of its middle.
    static void choose(QRadioButton *option)
    {
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
    }

private slots:
    void init()
    {
        QVERIFY(m_fx.setUpWindows());
        m_optionsShown = 0;
        m_recordWindow.clear();
        FormHooks &f = G().forms;
        // The hooks are replaced for every test so that counts and logs start empty; the lambdas
        // capture this, which stays valid until cleanup.
        f.showOptionen = [this] { ++m_optionsShown; };
        f.showRecordView = [this] { m_recordWindow << QStringLiteral("record view"); };
        f.setTab = [this](int tab) { m_recordWindow << QStringLiteral("tab %1").arg(tab); };
        f.setStatusText = [this](const QString &t) { m_recordWindow << t; };
    }

    void cleanup() { m_fx.tearDownWindows(); }

    void openingWithoutList_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("optionsShown");
        // A message box is recorded as its title, a number and its text, joined by '|'; the tests
        // compare only the whole string.
        const QString title = QStringLiteral("Auswahlliste Betrieb!|");
        const QString question = title + QStringLiteral("36|Filter ist aktiviert, aber keine Gemeindekennzahl "
                                                        "festgelegt!\n\nWollen Sie eine auswählen?\n");
        QTest::newRow("empty table") << "empty" << 1 << title + "64|Es wurden in der Datenbank keine Sätze gefunden!"
                                     << 0;
        // With the same unmarked setup, answer 6 opens the options dialog once and answer 7 does
        // not; in neither case does a list open.
        QTest::newRow("nothing marked, yes") << "unmarked" << 6 << question << 1;
        QTest::newRow("nothing marked, no") << "unmarked" << 7 << question << 0;
        // The marked municipality 05005000 holds none of the businesses, which all lie in
        // 01001000, so nothing is listed and an information box points to the options.
        QTest::newRow("marked without businesses")
            << "foreign" << 1
            << title + "64|Bitte wählen Sie im Menüpunkt ''Optionen'',\neine gültige Gemeindekennzahl aus!" << 0;
    }

    void openingWithoutList()
    {
        QFETCH(QString, setup);
        QFETCH(int, answer);
        QFETCH(QString, box);
        QFETCH(int, optionsShown);
        // Every non-empty case has one business, the filter on and 01001000 unmarked; only the
        // "foreign" row marks 05005000.
        if (setup != QLatin1String("empty")) {
            oneBusiness();
            G().Gemeindefilter_aktiv = true;
            m_fx.municipality("01001000", false);
            m_fx.municipality("05005000", setup == QLatin1String("foreign"));
        }
        m_fx.answer = answer;
        // Opening fails in every row; the single closeChildCalls, the cleared mark and the
        // unchanged record source show that the failed opening left nothing behind.
        QVERIFY(!open());
        QCOMPARE(ListFixture::onlyBox(), box);
        QCOMPARE(m_optionsShown, optionsShown);
        QCOMPARE(m_fx.closeChildCalls, 1);
        QCOMPARE(m_fx.marks.value(kItem), false);
        QCOMPARE(m_fx.start->DATA_BETR->RecordSource(), QStringLiteral("betrieb"));
        // The failed window is only deleted later, so flushing DeferredDelete is needed before
        // checking that the MDI area holds no Frm_Auswahl_Betr.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_fx.area->findChildren<Frm_Auswahl_Betr *>().isEmpty());
    }

    // With the filter on; without it the views are checked against a large
    // data set in tst_listrows.
    void filteredViewsListTheRightBusinesses_data()
    {
        QTest::addColumn<int>("option"); // -1: as opened
        QTest::addColumn<QStringList>("numbers");
        // The filter drops 2004 and 2009 in every view; as opened, the '999' rows 1002 and 3007
        // are left out, while the ended 1003 stays.
        QTest::newRow("opened") << -1 << QStringList{"1001", "1003", "2006", "2006", "3008"};
        QTest::newRow("Alle") << 0 << QStringList{"1001", "1002", "1003", "2006", "2006", "3007", "3008"};
        // "Aktuelle" keeps 1002, a '999' row, but drops the ended 1003 and 3007; 3007's empty end
        // date counts as ended.
        QTest::newRow("Aktuelle") << 1 << QStringList{"1001", "1002", "2006", "2006", "3008"};
        // Only the ended businesses: 1003 with a date and 3007 with an empty one.
        QTest::newRow("Abgemeldete") << 2 << QStringList{"1003", "3007"};
    }

    void filteredViewsListTheRightBusinesses()
    {
        QFETCH(int, option);
        QFETCH(QStringList, numbers);
        standardBusinesses();
        G().Gemeindefilter_aktiv = true;
        Frm_Auswahl_Betr *list = open();
        QVERIFY(list && list->isVisible());
        // The mark is checked before any option is chosen.
        QCOMPARE(m_fx.marks.value(kItem), true);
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
        QTest::newRow("number") << 1 << "3008" << "1001";
        // When the first and last values are equal, the click sorts ascending, so 1001 stays first
        // after both clicks.
        QTest::newRow("equal first and last sorts ascending") << 2 << "1001" << "1001";
    }

    void sortByClickedField()
    {
        QFETCH(int, field);
        QFETCH(QString, firstAfterOne);
        QFETCH(QString, firstAfterTwo);
        standardBusinesses();
        Frm_Auswahl_Betr *list = open();
        QVERIFY(list);
        // Search text in two fields, which the sort click below must empty.
        ListFixture::type(list->Text1[0], QStringLiteral("0"));
        ListFixture::type(list->Text1[4], QStringLiteral("L"));
        // The first click compares the column's first and last values in the current order: in the
        // number column 1001 lies below 3008, so the sort runs descending and 3008 comes first.
        // The second click turns it ascending again.
        QTest::mouseClick(list->Text1[size_t(field)], Qt::LeftButton);
        for (QLineEdit *t : list->Text1)
            QCOMPARE(t->text(), QString());
        QCOMPARE(current(list), firstAfterOne);
        QCOMPARE(list->gridModel->cellText(0, 1), firstAfterOne);
        QCOMPARE(list->Label1->text(), QStringLiteral("Betrieb Nr. 1 von 7")); // '999' stays out
        QTest::mouseClick(list->Text1[size_t(field)], Qt::LeftButton);
        QCOMPARE(list->gridModel->cellText(0, 1), firstAfterTwo);
        choose(list->Option1[0]); // rebuilds the whole query in number order
        QCOMPARE(listed(list), kAll);
        QVERIFY(MessageService::recorded().empty());
    }

    void switchingChildrenEmptiesTheFields()
    {
        standardBusinesses();
        Frm_Auswahl_Betr *list = open();
        QVERIFY(list);
        auto *own = qobject_cast<QMdiSubWindow *>(list->parentWidget());
        QCOMPARE(m_fx.area->activeSubWindow(), own);
        ListFixture::type(list->Text1[1], QStringLiteral("20"));
        // The second menu click returns the same window and does not close the child windows a
        // second time.
        QCOMPARE(open(), list); // the busy flag keeps the open list as it is
        QCOMPARE(m_fx.closeChildCalls, 1);
        // A top-level window (a message box) takes the activation and gives
        // it back: that is no new activation of the list.
        QWidget box;
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        m_fx.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fx.main));
        // Returning to the list after a top-level window took the focus must keep the typed "20"
        // and the row 2004 it found.
        m_fx.area->setActiveSubWindow(own);
        QCOMPARE(list->Text1[1]->text(), QStringLiteral("20"));
        QCOMPARE(current(list), QStringLiteral("2004"));

        // Activating another MDI child and coming back counts as a new activation: the fields are
        // emptied and the list goes back to 1001.
        m_fx.area->setActiveSubWindow(m_fx.other);
        m_fx.area->setActiveSubWindow(own);
        QCOMPARE(list->Text1[1]->text(), QString());
        QCOMPARE(current(list), QStringLiteral("1001"));
    }

    void firstActivationStandsOnAStreet_data()
    {
        QTest::addColumn<QVariantList>("streets"); // of 1001 to 1004
        QTest::addColumn<QString>("current");
        QTest::newRow("streets from the third on") << QVariantList{{}, {}, "Weg 3", "Weg 4"} << "1003";
        // An empty string is not Null, so 1002 already counts as a row with a street.
        QTest::newRow("an empty street is one") << QVariantList{{}, "", {}, "Weg 4"} << "1002";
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
            // Businesses are numbered from 1001, so the grid row and the label position follow
            // from the number: 1003 is row 2 and "Nr. 3".
            const QString nr = QString::number(1001 + i);
            m_fx.business("01001000", nr, QStringLiteral("Firma %1").arg(i));
            SelectFixture::insert("betrieb_adresse", {{"betr-nr", nr}, {"betr-hist-nr", "1"}, {"b-adr-art", "1"},
                                                      {"b-ort", "Kiel"}, {"b-strasse", streets.at(i)}});
        }
        Frm_Auswahl_Betr *list = open();
        QVERIFY(list);
        QCOMPARE(TestBusinessList::current(list), current);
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
        QFETCH(bool, doubleClick);
        standardBusinesses();
        m_fx.start->Command3->setVisible(true);
        Frm_Auswahl_Betr *list = open();
        QVERIFY(list);
        QTableView *grid = list->DBGrid1;
        // Row 3 of the opened, unfiltered view is 2006, after 1001, 1003 and 2004; column 3 only
        // supplies a cell to click.
        const QPoint cell = grid->visualRect(list->gridModel->index(3, 3)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(current(list), QStringLiteral("2006"));
        QCOMPARE(list->Label1->text(), QStringLiteral("Betrieb Nr. 4 von 7"));
        if (doubleClick)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        else
            QTest::mouseClick(list->Command1[0], Qt::LeftButton);
        // OK and double-click take the same path: open the record view, switch to tab 0, then set
        // the status text, in that order.
        QCOMPARE(m_recordWindow, (QStringList{"record view", "tab 0", "Anzeige: Meldedaten"}));
        QVERIFY(m_fx.start->Command3->isHidden()); // "zurück" belonged to a representative
        QCOMPARE(m_fx.start->DATA_BETR->currentValue(QStringLiteral("betr-nr")).toString(), QStringLiteral("2006"));
        QVERIFY(!Frm_Auswahl_Betr::loaded());
        QCOMPARE(m_fx.marks.value(kItem), false);
    }

    void showsAllItHolds_data() { ListFixture::addRecordWindowRows(); }

    void showsAllItHolds()
    {
        QFETCH(bool, recordWindowMaximized);
        standardBusinesses();
        m_fx.layOutAsStarted(recordWindowMaximized);
        Frm_Auswahl_Betr *list = open();
        QVERIFY(list);
        // An empty result means every listed part is fully visible in the area, in both
        // record-window layouts.
        QCOMPARE(hiddenParts(m_fx.area, list, list->DBGrid1, {{0, 8}, {1, 12}, {2, 4}}), QString());
    }

    void buttonsOnAnEmptyList()
    {
        oneBusiness();
        Frm_Auswahl_Betr *list = open();
        QVERIFY(list);
        // Option 2 lists ended businesses; the single business has no end date, so the grid is
        // empty.
        choose(list->Option1[2]);
        QCOMPARE(list->Label1->text(), QStringLiteral("Betrieb Nr. 0 von 0"));
        // OK, the other buttons and a click in a search field must do nothing on an empty list: no
        // record view, no message, and the window stays loaded.
        for (int i : {0, 3, 4})
            QTest::mouseClick(list->Command1[size_t(i)], Qt::LeftButton);
        ListFixture::type(list->Text1[3], QStringLiteral("x"));
        QTest::mouseClick(list->Text1[3], Qt::LeftButton);
        QCOMPARE(Frm_Auswahl_Betr::loaded(), list);
        QVERIFY(m_recordWindow.isEmpty());
        QVERIFY(MessageService::recorded().empty());
        // Command1[1] closes the list even when it is empty, and the menu mark is cleared.
        QTest::mouseClick(list->Command1[1], Qt::LeftButton);
        QVERIFY(!Frm_Auswahl_Betr::loaded());
        QCOMPARE(m_fx.marks.value(kItem), false);
    }

    void failingSearchShowsABox()
    {
        standardBusinesses();
        Frm_Auswahl_Betr *list = open();
        QVERIFY(list);
        engine::releaseFile(m_fx.workPath); // the database goes away under the open list
        ListFixture::type(list->Text1[1], QStringLiteral("2"));
        // The failing search shows exactly one box and leaves the list open.
        QCOMPARE(MessageService::recorded().size(), size_t(1));
        QVERIFY(MessageService::recorded()[0].text.startsWith(QStringLiteral("Die Suche in der Auswahlliste")));
        QCOMPARE(Frm_Auswahl_Betr::loaded(), list);
    }
};

QTEST_MAIN(TestBusinessList)
#include "tst_businesslist.moc"
