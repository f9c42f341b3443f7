// The export header dialog and its menu item: what the dialog shows on load,
// the busy flag, "OK" and "Abbrechen", and the dialog inside the main window.

#include "tst_exportfixture.h"

#include "../app/AppFixture.h"

#include "app/MDIForm1.h"
#include "exchange/Export.h"
#include "exchange/Frm_Verwaltungsblock.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>

namespace {

// Prefix of the event the fixture records when the export item's mark changes; the tests append
// "1" for set and "0" for cleared.
const QString kMark = QStringLiteral("mark:menue_export_textdatei=");

// Returns the field's Base palette colour, which the tests compare with grey (224, 224, 224) for
// locked fields and red (255, 0, 0) for a count field that has no rows.
QColor background(const QLineEdit *field)
{
    return field->palette().color(QPalette::Base);
}

// Runs pending deleteLater deletions now, so a QPointer to a dialog that closed itself is already
// null when the test checks it; without this the dialog would live until the event loop next ran.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestExportDialog : public QObject
{
    Q_OBJECT
    ExportFixture fx;

    // Goes through the menu item's click handler and returns whatever dialog is loaded afterwards;
    // while the mark is set the handler does nothing, so a second call returns the first dialog.
    Frm_Verwaltungsblock *open()
    {
        MDIForm1_menue_export_textdatei_Click();
        return Frm_Verwaltungsblock::loaded();
    }

private slots:
    // German default locale, so locale-dependent text matches the German forms in the expected
    // values, such as "08.12.2026".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }
    void init() { fx.setUp(); }
    // Unloads any dialog a test left open and flushes its deletion before the fixture goes, so the
    // next test's open() starts with no loaded dialog.
    void cleanup()
    {
        if (Frm_Verwaltungsblock *d = Frm_Verwaltungsblock::loaded())
            d->unload();
        flushDeletes();
        fx.tearDown();
    }

    // The fields the program fills are locked and greyed; the user types the rest.
    void lockedFields()
    {
        fx.business("100", "1");
        Frm_Verwaltungsblock *d = open();
        QStringList locked;
        // A field counts as locked only if it is read-only and also has the grey base, so a
        // read-only field in another colour would be left out of the list.
        for (int i = 0; i < 15; ++i)
            if (d->Text1[size_t(i)]->isReadOnly() && background(d->Text1[size_t(i)]) == QColor(224, 224, 224))
                locked << QString::number(i);
        QCOMPARE(locked, (QStringList{"0", "1", "2", "3", "6", "9", "10", "14"}));
        // Field 2 holds the same day that the file names in okExports carry, in the dialog's
        // day.month.year form.
        QCOMPARE(d->Text1[2]->text(), QStringLiteral("08.12.2026"));
        QCOMPARE(d->Text1[14]->text(), QStringLiteral("1.5.1"));
        QVERIFY(d->Check1[3]->isChecked() && !d->Check1[3]->isEnabled());
    }

    void load_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("datenart");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("keyOption");
        QTest::addColumn<QString>("struktur");
        // Per row: the keys (one business per key, numbered from 100), the current data kind, the
        // expected count text, whether the per-key option shows, and the expected structure text.
        QTest::newRow("no rows") << QStringList{} << "BETRIEBSBEZOGEN" << "keine Sätze vorhanden!" << false
                                 << "BETRIEBSBEZOGEN";
        QTest::newRow("rows without keys") << QStringList{"", ""} << "BETRIEBSBEZOGEN" << "2" << false << "BETRIEBSBEZOGEN";
        QTest::newRow("a key") << QStringList{"", "A1"} << "BETRIEBSBEZOGEN" << "2" << true << "BETRIEBSBEZOGEN";
        QTest::newRow("report-related") << QStringList{"A1"} << "MELDUNGSBEZOGEN" << "1" << true << "MELDUNGSBEZOGEN";
        // Only the exact upper-case text keeps the business structure; any other text, even the
        // same word in lower case, gives the report-related one.
        QTest::newRow("other text opens the report-related database")
            << QStringList{"A1"} << "betriebsbezogen" << "1" << true << "MELDUNGSBEZOGEN";
    }
    void load()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, datenart);
        // For example, keys {"", "A1"} create businesses 100 and 101: both count, so field 10
        // shows "2", but only the non-empty key makes Check1[0] visible.
        for (int i = 0; i < keys.size(); ++i)
            fx.business(QString::number(100 + i), "1", {{"schluesselfeld", keys.at(i)}});
        G().Datenart_aktuell = datenart;
        Frm_Verwaltungsblock *d = open();
        QTEST(d->Text1[10]->text(), "count");
        QCOMPARE(background(d->Text1[10]), keys.isEmpty() ? QColor(255, 0, 0) : QColor(224, 224, 224));
        QFETCH(bool, keyOption);
        QCOMPARE(!d->Check1[0]->isHidden(), keyOption);
        QTEST(d->Text1[1]->text(), "struktur");
    }

    void busyFlag()
    {
        // A QPointer becomes null when the dialog is deleted, which lets the test tell whether a
        // close really destroyed it.
        QPointer<Frm_Verwaltungsblock> first = open();
        QVERIFY(first);
        // Opening closes the other child windows first and only then sets the mark.
        QCOMPARE(fx.events, (QStringList{"closeChildWindows", kMark + "1"}));
        // While the mark is set the item does nothing.
        QCOMPARE(open(), first.data());
        QCOMPARE(fx.events.size(), 2);

        // Button 1 is the cancel path: the dialog deletes itself and clears the mark, and the
        // datFiles check at the end shows that no file was written.
        first->Command1_Click(1);
        flushDeletes();
        QVERIFY(!first);
        QCOMPARE(fx.events.last(), kMark + "0");
        // "Abbrechen" leaves the item usable at once.
        QPointer<Frm_Verwaltungsblock> second = open();
        QVERIFY(second);
        QCOMPARE(fx.events.last(), kMark + "1");
        // So does the window's close box.
        second->show();
        second->close();
        flushDeletes();
        QVERIFY(!second);
        QCOMPARE(fx.events.last(), kMark + "0");
        QCOMPARE(fx.datFiles(), QStringList());
    }

    void okExports_data()
    {
        QTest::addColumn<bool>("perKey");
        QTest::addColumn<QStringList>("files");
        // The names carry the fixture's fixed time stamp; in per-key mode each key and an
        // underscore come in front of it.
        QTest::newRow("all rows") << false << QStringList{"08-12-2026_14-05-33.rml"};
        QTest::newRow("per key") << true << QStringList{"A1_08-12-2026_14-05-33.rml", "B2_08-12-2026_14-05-33.rml"};
    }
    void okExports()
    {
        QFETCH(bool, perKey);
        QFETCH(QStringList, files);
        fx.business("100", "1", {{"schluesselfeld", "A1"}});
        fx.business("101", "1", {{"schluesselfeld", "B2"}});
        QPointer<Frm_Verwaltungsblock> d = open();
        // Fields 4, 8 and 12 end up in ersteller, berichts-zeitraum-von (day.month.year written as
        // 20260701) and gem-kz, as the loop below checks.
        QTest::keyClicks(d->Text1[4], "Frau Meier");
        QTest::keyClicks(d->Text1[8], "01.07.2026");
        QTest::keyClicks(d->Text1[12], "01002000");
        d->Check1[0]->setChecked(perKey);
        // Cleared so that the order checked below holds only the events caused by the click.
        fx.events.clear();
        // A real mouse click on button 0, instead of a call to its handler, runs the export and
        // closes the dialog.
        QTest::mouseClick(d->Command1[0], Qt::LeftButton);
        flushDeletes();
        QVERIFY(!d);
        QCOMPARE(fx.datFiles(), files);
        for (const QString &f : files)
            for (const char *typed : {"<ersteller>Frau Meier</ersteller>", "<gem-kz>01002000</gem-kz>",
                                      "<berichts-zeitraum-von>20260701</berichts-zeitraum-von>", "<erstellzeit>140533</erstellzeit>"})
                QVERIFY2(fx.lines(f).contains(typed), typed);
        // The start picture first, the main window off while the export runs,
        // and the mark is the export's until it ends.
        const QStringList order = fx.events.filter(QRegularExpression("^(startPicture|enabled:|mark:)"));
        // The mark shows "1" again after the click, because the export sets it for its own run and
        // clears it before the main window is enabled again.
        QCOMPARE(order, (QStringList{"startPicture", "enabled:0", kMark + "1", kMark + "0", "enabled:1"}));
    }

    void insideTheMainWindow()
    {
        fx.tearDown();
        Running app;
        MDIForm1 &main = *app.main;
        const auto sub = [&app] { return app.subWindowOf(QStringLiteral("Frm_Verwaltungsblock")); };
        app.trigger("menue_export_textdatei");
        QVERIFY(sub());
        // The dialog has its whole size inside the sub-window's frame, and
        // its buttons are on screen.
        QCOMPARE(sub()->pos(), QPoint(0, 0));
        // 12120 by 8850 twips, converted by platform::twips into pixels.
        QCOMPARE(sub()->widget()->size(), QSize(platform::twips(12120), platform::twips(8850)));
        QVERIFY(sub()->contentsRect().contains(sub()->widget()->geometry()));
        QWidget *viewport = main.mdiArea()->viewport();
        // Each button's rectangle is mapped into viewport coordinates and must lie wholly inside
        // the viewport.
        for (QPushButton *button : Frm_Verwaltungsblock::loaded()->Command1) {
            const QRect r(button->mapTo(viewport, QPoint(0, 0)), button->size());
            QVERIFY2(button->isVisible() && viewport->rect().contains(r), qPrintable(button->text()));
        }
        QVERIFY(app.checked("menue_export_textdatei"));

        // Another window's item closes the dialog and clears its mark.
        app.trigger("menue_extras_optionen");
        flushDeletes();
        QVERIFY(!sub());
        QVERIFY(!app.checked("menue_export_textdatei"));
        main.Menue_Fenster_schliessen();

        app.trigger("menue_export_textdatei");
        QPointer<Frm_Verwaltungsblock> d = Frm_Verwaltungsblock::loaded();
        QVERIFY(d);
        // Button 0 with nothing typed still closes the dialog and leaves the item unchecked, the
        // menu bar enabled and no job running.
        d->Command1_Click(0);
        flushDeletes();
        QVERIFY(!d);
        QVERIFY(!sub());
        QVERIFY(!app.checked("menue_export_textdatei"));
        QVERIFY(main.menuBar()->isEnabled());
        QVERIFY(!main.jobRunning());
    }
};

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
