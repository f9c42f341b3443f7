/*
 * Drives the person selection list through its menu item and through the record window's Command1
 * button, over a few businesses, persons and links that each test adds itself after init has set
 * up fresh windows. The helpers wrap the fixture's inserts so that a null pointer stores a Null
 * column; they also open the list and read back its rows, its current value and the record
 * window's bound views. The tests check which rows are listed under the municipality filter, where
 * the list stands after activation, and what OK and Abbrechen leave behind. They also check what
 * is drawn whole and when the list refuses to open or Command1 does nothing.
 */
#include "SelectFixture.h"

#include "record/LoadBusiness.h"
#include "select/PersonList.h"

#include <QGroupBox>
#include <QStyle>
#include <QTabWidget>

namespace {
// Key of the person list's menu item in the fixture's marks: the tests expect true while the list
// is open, and false once it is closed or has refused to open.
const QString kItem = QStringLiteral("menue_suchen_person");
// Status text of the record window after a person is taken from the ordinary list, or after
// "zurück" from a representative; a chosen representative gets a different text.
const QString kPersonsHeader = QStringLiteral("Anzeige: Personendaten (nat. und jur. Person)");

// A null pointer becomes an invalid QVariant, so the column is stored as Null; an empty C string
// gives an empty QString, not Null.
QVariant text(const char *s)
{
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}
} // namespace

// Each slot runs between init and cleanup, so every test starts from freshly set-up windows and
// adds only the data it needs.
class TestPersonList : public QObject
{
    Q_OBJECT
    ListFixture m_fx;

    // Callers give jpName for a juridical ("JP") person and famName for a natural ("NP") one; the
    // other name is left Null.
    static void person(const char *nr, const char *art, const char *jpName, const char *famName)
    {
        SelectFixture::person(nr, art, text(jpName), text(famName));
    }

    // jp is the juridical person the linked person represents in that business; when it is left
    // out, the link is an ordinary one with that column Null.
    static void link(const char *betrNr, const char *persNr, const char *jp = nullptr)
    {
        SelectFixture::link(betrNr, persNr, text(jp));
    }

    // P001 in two businesses; P002 a juridical person in 1001 with the
    // representatives P003 and P006 (P006 represents it in 1002 as well);
    // P008 a juridical person without representatives; a link without its
    // person and one without its business.
    void standardData()
    {
        m_fx.business("01001000", "1001", QStringLiteral("Bäckerei Adler"));
        m_fx.business("02002000", "1002", QStringLiteral("Malerei Berg"));
        m_fx.business("03003000", "1003", QStringLiteral("Fremd GmbH"));
        // Business 1004 has an empty municipality key, not a Null one. The "none marked" row of
        // listedRows shows that the filter still lets it through.
        m_fx.business("", "1004", QStringLiteral("Ohne Gemeinde"));
        const char *natural[][2] = {{"P001", "Müller"}, {"P003", "Schmidt"}, {"P004", "o'Neill"},
                                    {"P005", "Zander"}, {"P006", "Meier"}};
        for (const auto &p : natural)
            person(p[0], "NP", nullptr, p[1]);
        person("P002", "JP", "Adler GmbH", nullptr);
        person("P008", "JP", "Leer AG", nullptr);
        // Of these eleven links the list shows nine: the link to the absent P999 and the one to
        // the absent business 9999 never appear, as the unfiltered row of listedRows checks.
        const char *links[][3] = {{"1001", "P001", nullptr}, {"1002", "P001", nullptr}, {"1001", "P002", nullptr},
                                  {"1001", "P003", "P002"},  {"1003", "P004", nullptr}, {"1004", "P005", nullptr},
                                  {"1001", "P006", "P002"},  {"1002", "P006", "P002"},  {"1003", "P008", nullptr},
                                  {"1002", "P999", nullptr}, {"9999", "P001", nullptr}};
        for (const auto &l : links)
            link(l[0], l[1], l[2]);
        // With the filter on, the "two marked" row drops both rows of business 1003 (03003000),
        // while 1001, 1002 and the empty key of 1004 stay in.
        m_fx.standardMunicipalities();
    }

    // Returns null when the menu click left no person list loaded, which is how openingWithoutList
    // sees a refusal.
    Frm_Auswahl_Pers *open()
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

    // Reads the current row through the fixture; passing "betr-nr" gives that row's business
    // instead of its person.
    static QString current(Frm_Auswahl_Pers *list, const char *column = "pers-nr")
    {
        return ListFixture::current(list, QString::fromLatin1(column));
    }

    // The view is chosen by the name alone: a column containing "pers" is read from the person
    // view and any other from the business view, so "betr-nr" reads DATA_BETR.
    QString shown(const char *column) const
    {
        const BoundView *view = QByteArray(column).contains("pers") ? m_fx.start->DATA_PERS : m_fx.start->DATA_BETR;
        return view->currentValue(QString::fromLatin1(column)).toString();
    }

    // The record window on business 1001 with its juridical person current.
    void showJuridicalPerson(int tab)
    {
        // After the load, the person view holds the business's own persons P001 and P002
        // (representatives counts two records there), so one step on from the first lands on P002,
        // as the comparison asserts before any test goes on.
        DB_Load_DATA(QStringLiteral("01001000"), QStringLiteral("1001"), QStringLiteral("1"));
        m_fx.start->showRecordView();
        m_fx.start->SSTab1->setCurrentIndex(tab);
        m_fx.start->DATA_PERS->navigateNext();
        QCOMPARE(shown("pers-nr"), QStringLiteral("P002"));
    }

private slots:
    void init() { QVERIFY(m_fx.setUpWindows()); }

    void cleanup() { m_fx.tearDownWindows(); }

    void listedRows_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QString>("marked"); // "" keeps the standard marks
        QTest::addColumn<QStringList>("listed");
        // Unfiltered, every link that has both its person and its business is listed; the test
        // sorts the rows before comparing.
        QTest::newRow("unfiltered") << false << ""
                                    << QStringList{"P001/1001", "P001/1002", "P002/1001", "P003/1001", "P004/1003",
                                                   "P005/1004", "P006/1001", "P006/1002", "P008/1003"};
        // With the standard marks, P004 and P008, linked only to business 1003, drop out.
        QTest::newRow("two marked") << true << ""
                                    << QStringList{"P001/1001", "P001/1002", "P002/1001", "P003/1001", "P005/1004",
                                                   "P006/1001", "P006/1002"};
        // All marks are cleared, and only P005 stays, because its business 1004 has the empty key:
        // an empty key passes the filter even when nothing is marked.
        QTest::newRow("none marked: only the empty key") << true << "none" << QStringList{"P005/1004"};
        // The key is written with its apostrophe into a business, a municipality and the filter;
        // the list must still show P007 of business 1005 next to P005.
        QTest::newRow("key with an apostrophe") << true << "0'5" << QStringList{"P005/1004", "P007/1005"};
    }

    void listedRows()
    {
        QFETCH(bool, filter);
        QFETCH(QString, marked);
        QFETCH(QStringList, listed);
        standardData();
        if (!marked.isEmpty()) {
            // Every mark is cleared first, so only the municipality added below counts; with
            // "none", nothing is marked at all.
            G().Datenbank_Org->execute(QStringLiteral("UPDATE aktuelleGemeinde SET [markiert] = 0"));
            if (marked != QLatin1String("none")) {
                m_fx.business(marked, "1005", QStringLiteral("Apostroph KG"));
                person("P007", "NP", nullptr, "Kunz");
                link("1005", "P007");
                m_fx.municipality(marked, true);
            }
        }
        // The global filter switch is set before open(), since the list uses it when it is built.
        G().Gemeindefilter_aktiv = filter;
        Frm_Auswahl_Pers *list = open();
        QVERIFY(list && list->isVisible());
        QCOMPARE(m_fx.marks.value(kItem), true);
        QVERIFY(!list->representativesMode());
        QStringList got = rows(list);
        got.sort(); // the order is checked against a large data set in tst_listrows
        QCOMPARE(got, listed);
        // The last column names the juridical person a representative acts for.
        const int p003 = int(rows(list).indexOf(QStringLiteral("P003/1001")));
        // P003/1001 is not listed in the last two rows, so this column check runs only where the
        // row exists.
        if (p003 >= 0)
            QCOMPARE(list->gridModel->cellText(p003, 7), QStringLiteral("P002"));
        // A sort by the person number, clicked twice (so ascending again; the
        // direction rule is the shared frame's, checked in tst_businesslist),
        // keeps the rows the filter let through.
        QTest::mouseClick(list->Text1[0], Qt::LeftButton);
        QTest::mouseClick(list->Text1[0], Qt::LeftButton);
        QCOMPARE(rows(list), listed);
        // The total is the number of listed rows, e.g. "Person Nr. 1 von 9" unfiltered and "von 2"
        // for the apostrophe key.
        QCOMPARE(list->Label1->text(), QStringLiteral("Person Nr. 1 von %1").arg(listed.size()));
        QVERIFY(MessageService::recorded().empty());
    }

    void openingWithoutList_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("no links") << "no links";
        QTest::newRow("filter matches nothing") << "filter";
        QTest::newRow("juridical person without representatives") << "representatives";
    }

    void openingWithoutList()
    {
        QFETCH(QString, situation);
        // One business in 03003000 with the juridical person P008, which has no representatives.
        m_fx.business("03003000", "1003", QStringLiteral("Fremd GmbH"));
        person("P008", "JP", "Leer AG", nullptr);
        // Without the link there is nothing to list at all.
        if (situation != QLatin1String("no links"))
            link("1003", "P008");
        // Only 01001000 is marked, so with the filter on the link to 1003 is filtered out.
        m_fx.municipality("01001000", true);
        G().Gemeindefilter_aktiv = situation == QLatin1String("filter");
        if (situation == QLatin1String("representatives")) {
            // The representatives route: business 1003 is loaded and Command1 asks for P008's
            // representatives, of which there are none.
            DB_Load_DATA(QStringLiteral("03003000"), QStringLiteral("1003"), QStringLiteral("1"));
            m_fx.start->Command1->click();
        } else {
            // The source is set first, so the check below shows that a refused opening leaves it
            // as it was.
            m_fx.start->DATA_BETR->setRecordSource(QStringLiteral("betrieb"));
            QVERIFY(!open());
            // The menu route closes the other children once, even though no list opens.
            QCOMPARE(m_fx.closeChildCalls, 1);
            QCOMPARE(m_fx.start->DATA_BETR->RecordSource(), QStringLiteral("betrieb"));
        }
        // All three situations end in exactly this one box.
        QCOMPARE(ListFixture::onlyBox(),
                 QStringLiteral("Auswahlliste Personen!|64|Es wurden in der Datenbank keine Sätze gefunden!"));
        QCOMPARE(m_fx.marks.value(kItem), false);
        // Runs pending deferred deletions, so a list window that is only scheduled for deletion no
        // longer counts as a child of the area.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_fx.area->findChildren<Frm_Auswahl_Pers *>().isEmpty());
    }

    void switchingChildrenEmptiesTheFields()
    {
        standardData();
        Frm_Auswahl_Pers *list = open();
        QVERIFY(list);
        auto *own = qobject_cast<QMdiSubWindow *>(list->parentWidget());
        // "sch" in sample field 2 makes P003 the current row.
        ListFixture::type(list->Text1[2], QStringLiteral("sch"));
        QCOMPARE(open(), list); // the busy flag keeps the open list as it is
        QCOMPARE(m_fx.closeChildCalls, 1);
        // Activating another child and then coming back counts as a new activation: it empties the
        // sample field and puts the list back on its first row.
        m_fx.area->setActiveSubWindow(m_fx.other);
        m_fx.area->setActiveSubWindow(own);
        QCOMPARE(list->Text1[2]->text(), QString());
        QCOMPARE(current(list), QStringLiteral("P001"));
        QCOMPARE(list->Label1->text(), QStringLiteral("Person Nr. 1 von 9"));
    }

    void firstActivationStandsOnAMunicipality_data()
    {
        QTest::addColumn<QVariantList>("municipalities"); // of the businesses of P001 to P004
        QTest::addColumn<QString>("current");
        // {} stores Null. The first two businesses have no key, so P003 of 1003 is the first row
        // with one.
        QTest::newRow("keys from the third on") << QVariantList{{}, {}, "01001000", "02002000"} << "P003";
        // An empty key is not Null, so P002's business already counts.
        QTest::newRow("an empty key is one") << QVariantList{{}, "", {}, "02002000"} << "P002";
        // With every key Null, the list stays on its first row.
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
            // Business 1001+i goes with person P00(i+1); for example, i = 2 gives 1003 and P003.
            // The insert takes the QVariant as given, so both Null and "" reach gem-kz.
            const QByteArray nr = QByteArray::number(1001 + i), pers = "P00" + QByteArray::number(i + 1);
            SelectFixture::insert("betrieb", {{"gem-kz", municipalities.at(i)}, {"betr-nr", nr.constData()},
                                              {"betr-hist-nr", "1"}, {"b-eintr-name", "Firma"}, {"meld-art", "100"}});
            person(pers.constData(), "NP", nullptr, "Meier");
            link(nr.constData(), pers.constData());
        }
        Frm_Auswahl_Pers *list = open();
        QVERIFY(list);
        QCOMPARE(TestPersonList::current(list), current);
        // "P003".mid(1) is "003", which gives 3 and row 2; the label then reads "Person Nr. 3 von
        // 4".
        const int row = current.mid(1).toInt() - 1;
        QCOMPARE(list->DBGrid1->currentIndex().row(), row);
        QCOMPARE(list->Label1->text(), QStringLiteral("Person Nr. %1 von 4").arg(row + 1));
    }

    // A double-click is the shared frame's OK, checked in tst_businesslist.
    void leavingTheList_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("OK") << false;
        QTest::newRow("Abbrechen changes nothing") << true;
    }

    void leavingTheList()
    {
        QFETCH(bool, cancel);
        standardData();
        // The record window starts on its start picture, with "zurück" shown and a known status
        // text, so each of these shows whether leaving the list changed it.
        m_fx.start->showStartPicture();
        m_fx.start->Command3->setVisible(true);
        m_fx.start->Label2->setText(QStringLiteral("vorher"));
        Frm_Auswahl_Pers *list = open();
        QVERIFY(list);
        // "malerei" in sample field 5 moves to the row of business 1002, which is P001's second
        // link.
        ListFixture::type(list->Text1[5], QStringLiteral("malerei"));
        QCOMPARE(current(list, "betr-nr"), QStringLiteral("1002"));
        // Command1[0] is OK and Command1[1] is Abbrechen.
        QTest::mouseClick(list->Command1[cancel ? 1 : 0], Qt::LeftButton);
        QVERIFY(!Frm_Auswahl_Pers::loaded());
        QCOMPARE(m_fx.marks.value(kItem), false);
        if (cancel) {
            QCOMPARE(m_fx.start->Label2->text(), QStringLiteral("vorher"));
            // Abbrechen loads nothing, so the business view keeps an empty record source.
            QVERIFY(m_fx.start->DATA_BETR->RecordSource().isEmpty());
            return;
        }
        // OK loads the chosen row: tab 3 is shown, the start picture and "zurück" are hidden, and
        // the views stand on business 1002 and person P001.
        QCOMPARE(m_fx.start->SSTab1->currentIndex(), 3);
        QVERIFY(m_fx.start->SSTab1->isVisible() && m_fx.start->Frame_Ueberschrift->isVisible());
        QVERIFY(m_fx.start->Frame_Anzahl->isVisible() && !m_fx.start->Image2->isVisible());
        QVERIFY(!m_fx.start->Command3->isVisible());
        QCOMPARE(m_fx.start->Label2->text(), kPersonsHeader);
        QCOMPARE(shown("betr-nr"), QStringLiteral("1002"));
        QCOMPARE(shown("pers-nr"), QStringLiteral("P001"));
    }

    void showsAllItHolds_data() { ListFixture::addRecordWindowRows(); }

    void showsAllItHolds()
    {
        QFETCH(bool, recordWindowMaximized);
        standardData();
        m_fx.layOutAsStarted(recordWindowMaximized);
        Frm_Auswahl_Pers *list = open();
        QVERIFY(list);
        // hiddenParts returns its findings as text, so an empty string means nothing it checked
        // was cut off.
        QCOMPARE(hiddenParts(m_fx.area, list, list->DBGrid1, {{0, 12}, {3, 12}, {4, 4}, {6, 8}, {7, 12}}), QString());
    }

    // Every column caption is shown whole, at the list's size and with the
    // record window maximized behind it.
    void captionsShowWhole_data() { ListFixture::addRecordWindowRows(); }
    void captionsShowWhole()
    {
        QFETCH(bool, recordWindowMaximized);
        standardData();
        m_fx.layOutAsStarted(recordWindowMaximized);
        Frm_Auswahl_Pers *list = open();
        QVERIFY(list);
        // Lets pending events run, so the header's section sizes are final before they are
        // measured.
        QCoreApplication::processEvents();
        QHeaderView *header = list->DBGrid1->horizontalHeader();
        // The header keeps a margin around its text; a caption may be broken
        // between its words where the header is high enough for it.
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        QStringList cut;
        for (int c = 0; c < header->count(); ++c) {
            const QString caption = list->gridModel->headerData(c, Qt::Horizontal).toString();
            // The room a caption has is its section width and the header height, each less the
            // margin on both sides.
            const QRect room(0, 0, header->sectionSize(c) - margin, header->height() - margin);
            // With word wrap, the bounding rectangle is the size the wrapped caption needs; a
            // caption needing 90 px in a room 80 px wide is listed as cut.
            const QRect need = header->fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, caption);
            if (need.width() > room.width() || need.height() > room.height())
                cut << QStringLiteral("\"%1\" needs %2x%3, has %4x%5")
                           .arg(caption).arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
        }
        // The failure message names every cut caption together with what it needs and what it has.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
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
        standardData();
        // With no mark at all, the filter alone must not widen or empty the representatives list.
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
        QCOMPARE(m_fx.marks.value(kItem), true);
        // In every row only P003 and P006 of business 1001 are listed: P006's link in 1002 stays
        // out, and neither the filter nor the marks change that.
        QCOMPARE(rows(list), (QStringList{"P003/1001", "P006/1001"}));
        QCOMPARE(open(), list); // the menu item does nothing while the list is open
        // Neither the Command1 route nor the refused menu click closes other children.
        QCOMPARE(m_fx.closeChildCalls, 0);

        // Row 1 is P006.
        list->DBGrid1->selectRow(1);
        QTest::mouseClick(list->Command1[0], Qt::LeftButton);
        QVERIFY(!Frm_Auswahl_Pers::loaded());
        QCOMPARE(m_fx.marks.value(kItem), false);
        // The record window stays on tab 4 with the representative's status text, and "zurück" is
        // shown.
        QCOMPARE(start->SSTab1->currentIndex(), 4);
        QCOMPARE(start->Label2->text(), QStringLiteral("Anzeige: Personendaten (Vertreter einer jur. Person)"));
        QVERIFY(start->Command3->isVisible());
        QCOMPARE(shown("betr-nr"), QStringLiteral("1001"));
        // The person view then holds only the chosen representative, linked through business 1001.
        QCOMPARE(start->DATA_PERS->Recordset()->recordCount(), 1L);
        QCOMPARE(shown("pers-nr"), QStringLiteral("P006"));
        QCOMPARE(start->DATA_PERS->currentValue(QStringLiteral("bez-betr-nr")).toString(), QStringLiteral("1001"));

        // "zurück": the business again, with its own persons only.
        start->Command3->click();
        QVERIFY(!start->Command3->isVisible());
        QCOMPARE(start->SSTab1->currentIndex(), 3);
        QCOMPARE(start->Label2->text(), kPersonsHeader);
        // Back on the business, the view holds its two own persons, P001 and P002, without the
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
        // Another menu item is marked as running while Command1 is clicked.
        QTest::newRow("import running") << "" << "menue_import_datenbank";
        QTest::newRow("business list open") << "" << "menue_suchen_betrieb";
    }

    void personenAnzeigenDoesNothing()
    {
        QFETCH(QString, situation);
        QFETCH(QString, busy);
        standardData();
        showJuridicalPerson(3);
        if (situation == QLatin1String("NP"))
            m_fx.start->DATA_PERS->navigateFirst();
        if (situation == QLatin1String("empty")) {
            G().Datenbank_Daten->execute(
                QStringLiteral("DELETE FROM beziehung_betrieb_person WHERE [bez-betr-nr] = '1004'"));
            // Business 1004 is loaded with its empty key after its links are gone.
            DB_Load_DATA(QStringLiteral(""), QStringLiteral("1004"), QStringLiteral("1"));
        }
        if (!busy.isEmpty())
            m_fx.marks[busy] = true;
        m_fx.start->Command1->click();
        // In each row the list stays closed, its own mark stays false, the other mark is left set
        // and no box appears.
        QVERIFY(!Frm_Auswahl_Pers::loaded());
        QCOMPARE(m_fx.marks.value(kItem), false);
        if (!busy.isEmpty())
            QCOMPARE(m_fx.marks.value(busy), true);
        QVERIFY(MessageService::recorded().empty());
    }
};

QTEST_MAIN(TestPersonList)
#include "tst_personlist.moc"
