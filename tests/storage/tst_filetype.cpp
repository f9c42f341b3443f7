/*
 * Tests Reg_Dateityp, which associates the "rml" extension with the program through whichever
 * FileTypeRegistry was installed with setFileTypeRegistry. DesktopFileTypeRegistry writes a
 * desktop entry, a MIME package and mimeapps.list into the per-test DesktopHome, and the test
 * reads them back through both the files and the registry's own key queries. ScriptedRegistry
 * instead returns chosen codes, to test how Reg_Dateityp combines them. On success,
 * G().Dateityp_registriert is set and the flag is stored in the Optionen table of the organisation
 * database.
 */
#include "StorageFixture.h"
#include "../platform/DesktopHome.h"

#include "platform/DesktopFileTypeRegistry.h"
#include "storage/FileType.h"

#include <QTest>
#include <array>

using platform::DesktopFileTypeRegistry;

namespace {

// Answers each registry call with the next code of its script and counts them.
class ScriptedRegistry : public FileTypeRegistry
{
public:
    // createKey and setDefaultValue share the calls counter as an index, so the six entries are
    // used in call order.
    std::array<long, 6> codes{};
    int calls = 0;
    int flushed = 0;
    // 2 is also what the desktop registry returns for the .rml key before registration, when it is
    // still unknown.
    long openKey(const QString &) override { return 2; }
    long queryDefaultValue(const QString &, QByteArray &) override { return 2; }
    long createKey(const QString &) override { return codes[size_t(calls++)]; }
    long setDefaultValue(const QString &, const QString &, const QString &) override { return codes[size_t(calls++)]; }
    // The tests expect exactly one flush per registration, whether it succeeds or not.
    void flush() override { ++flushed; }
};

QString readAll(const QString &path)
{
    return QString::fromUtf8(fixture::readFile(path));
}

// Reads a key's default value as bytes; before registration the .rml key yields "<2>", and after a
// foreign association it yields the other desktop id without ".desktop".
constexpr auto defaultValue = &DesktopHome::defaultValue<FileTypeRegistry>;

long storedFlagRows()
{
    // Checks that the flag was actually saved in the database, not only set in G().
    return G().Datenbank_Org->openRecordset(
                  QStringLiteral("SELECT * FROM Optionen WHERE [Dateiendung_registriert] = True"))
        ->recordCount();
}

} // namespace

class TestFileType : public QObject
{
    Q_OBJECT
    std::unique_ptr<DesktopHome> m_home;

    static void registerProgram(const QString &programDir)
    {
        // The program path always ends in ".exe"; the desktop rows below show which file is
        // actually entered when only the bare name exists.
        Reg_Dateityp(QStringLiteral("PLOXA_4x_Access"), programDir + QStringLiteral("/PLOXA_4x_Access.exe"),
                     QStringLiteral("PLOXA_4x_Access"), QStringLiteral("rml"));
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German)); }

    // Every test gets a desktop of its own.
    void init() { m_home = std::make_unique<DesktopHome>(); }
    // Uninstalling the registry keeps the next test from using this test's instance.
    void cleanup() { setFileTypeRegistry(nullptr); }

    void registersOnTheDesktop_data()
    {
        QTest::addColumn<QString>("subdir");
        QTest::addColumn<bool>("bareProgram"); // the program file exists without ".exe"
        // %1 stands for the program directory and %2 for the data directory of the DesktopHome; a
        // path containing blanks is quoted.
        QTest::addColumn<QString>("exec");     // relative to the program directory
        QTest::newRow("plain directory") << "ploxa" << false << "%1/PLOXA_4x_Access.exe %f";
        QTest::newRow("program without .exe") << "ploxa" << true << "%1/PLOXA_4x_Access %f";
        QTest::newRow("blanks in the directory") << "Meine Programme/ploxa" << true
                                                 << "\"%1/PLOXA_4x_Access\" %f";
        // Desktops drop an entry whose Exec path holds a "%": a link of the
        // type's own under the data directory (%2) stands in for the program.
        QTest::newRow("percent sign in the directory") << "100%/ploxa" << true
                                                       << "%2PLOXA_4x_Access/PLOXA_4x_Access %f";
    }

    void registersOnTheDesktop()
    {
        QFETCH(QString, subdir);
        QFETCH(bool, bareProgram);
        QFETCH(QString, exec);
        StorageFixture fx;
        fx.openOrganisation();
        const QString programDir = fx.dir.filePath(subdir);
        QDir().mkpath(programDir);
        if (bareProgram)
            QVERIFY(fixture::writeFile(programDir + QStringLiteral("/PLOXA_4x_Access"), "#!/bin/sh\n"));
        auto registry = std::make_shared<DesktopFileTypeRegistry>(false);
        setFileTypeRegistry(registry);
        // The .rml key is unknown before registration, giving code 2 and the default value "<2>".
        QCOMPARE(registry->openKey(QStringLiteral(".rml")), 2L);
        QCOMPARE(defaultValue(*registry, QStringLiteral(".rml")), QByteArray("<2>"));

        registerProgram(programDir);

        QVERIFY(G().Dateityp_registriert);
        QCOMPARE(storedFlagRows(), 1L);
        QVERIFY(fx.loggedLabels().isEmpty());
        // What the start-up reads, and what the registry holds as its values.
        QCOMPARE(registry->openKey(QStringLiteral(".rml")), 0L);
        QCOMPARE(defaultValue(*registry, QStringLiteral(".rml")), QByteArray("PLOXA_4x_Access"));
        QCOMPARE(defaultValue(*registry, QStringLiteral("PLOXA_4x_Access")), QByteArray("PLOXA_4x_Access"));
        const QString program = programDir + (bareProgram ? QStringLiteral("/PLOXA_4x_Access")
                                                          : QStringLiteral("/PLOXA_4x_Access.exe"));
        // The command value is the program path followed by " %1", in the local 8-bit encoding.
        QCOMPARE(defaultValue(*registry, QStringLiteral("PLOXA_4x_Access\\shell\\open\\command")),
                 (program + QStringLiteral(" %1")).toLocal8Bit());

        const QString desktop = readAll(m_home->data(QStringLiteral("applications/PLOXA_4x_Access.desktop")));
        const QString execLine =
            QString(exec).replace(QStringLiteral("%2"), m_home->data(QString())).replace(QStringLiteral("%1"), programDir);
        QVERIFY2(desktop.contains(QStringLiteral("\nExec=") + execLine + QLatin1Char('\n')), qPrintable(desktop));
        // Whatever the Exec line names starts this program.
        const QString started = execLine.section(QLatin1Char(' '), 0, -2).remove(QLatin1Char('"'));
        QCOMPARE(QFileInfo(started).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
        QVERIFY(desktop.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(desktop.contains(QStringLiteral("\nMimeType=application/x-ploxa-rml;\n")));
        const QString package = readAll(m_home->data(QStringLiteral("mime/packages/PLOXA_4x_Access.xml")));
        QVERIFY(package.contains(QStringLiteral("<mime-type type=\"application/x-ploxa-rml\">")));
        QVERIFY(package.contains(QStringLiteral("<glob pattern=\"*.rml\"/>")));
        QVERIFY(readAll(m_home->config(QStringLiteral("mimeapps.list")))
                    .contains(QStringLiteral("[Default Applications]\n"
                                             "application/x-ploxa-rml=PLOXA_4x_Access.desktop;")));
    }

    void foreignAssociationIsOverwritten()
    {
        StorageFixture fx;
        fx.openOrganisation();
        auto registry = std::make_shared<DesktopFileTypeRegistry>(false);
        setFileTypeRegistry(registry);
        registerProgram(fx.dir.path());
        const QString mimeapps = m_home->config(QStringLiteral("mimeapps.list"));
        const QString others = QStringLiteral("# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                                              "[Default Applications]\ntext/plain=gedit.desktop;\n");
        QVERIFY(fixture::writeFile(
            mimeapps, (others + QStringLiteral("application/x-ploxa-rml=fremd.desktop;PLOXA_4x_Access.desktop;\n")).toUtf8()));
        // Another program listed first in mimeapps.list is the one the registry reports.
        QCOMPARE(defaultValue(*registry, QStringLiteral(".rml")), QByteArray("fremd"));

        registerProgram(fx.dir.path());
        QCOMPARE(defaultValue(*registry, QStringLiteral(".rml")), QByteArray("PLOXA_4x_Access"));
        // Only the line for this MIME type is rewritten; the comment, the other section and the
        // other association stay byte for byte.
        QCOMPARE(readAll(mimeapps), others + QStringLiteral("application/x-ploxa-rml=PLOXA_4x_Access.desktop;\n"));
    }

    void unwritableDesktopRegistersNothing()
    {
        StorageFixture fx;
        fx.openOrganisation();
        // A file where the data directory should be: nothing can be created.
        QVERIFY(fixture::writeFile(m_home->home.path() + QStringLiteral("/data"), "x"));
        setFileTypeRegistry(std::make_shared<DesktopFileTypeRegistry>(false));
        registerProgram(fx.dir.path());
        QVERIFY(!G().Dateityp_registriert);
        QCOMPARE(G().RS_Optionen->recordCount(), 0L);
        QVERIFY(!QFileInfo::exists(m_home->config(QStringLiteral("mimeapps.list"))));
        QVERIFY(fx.loggedLabels().isEmpty());
    }

    void sumOfTheCodes_data()
    {
        QTest::addColumn<QList<long>>("codes");
        QTest::addColumn<int>("calls");
        QTest::addColumn<bool>("registered");
        // calls is how many create/set calls run before Reg_Dateityp stops, and registered is true
        // only when every code is 0.
        QTest::newRow("all succeed") << QList<long>{0, 0, 0, 0, 0, 0} << 6 << true;
        QTest::newRow("first key denied") << QList<long>{5, 0, 0, 0, 0, 0} << 6 << false;
        QTest::newRow("last value denied") << QList<long>{0, 0, 0, 0, 0, 5} << 6 << false;
        // A single code of 70000 is beyond 16 bits, so registration stops after the first call.
        QTest::newRow("code beyond 16 bits") << QList<long>{70000, 0, 0, 0, 0, 0} << 1 << false;
        // 30000 + 30000 = 60000 is beyond the signed 16-bit maximum of 32767, so registration
        // stops after the second call, although each code alone fits.
        QTest::newRow("sum overflows") << QList<long>{30000, 30000, 0, 0, 0, 0} << 2 << false;
    }

    void sumOfTheCodes()
    {
        QFETCH(QList<long>, codes);
        QFETCH(int, calls);
        QFETCH(bool, registered);
        StorageFixture fx;
        fx.openOrganisation();
        auto registry = std::make_shared<ScriptedRegistry>();
        // Each row supplies six codes, one for each call the registration makes.
        std::copy(codes.begin(), codes.end(), registry->codes.begin());
        setFileTypeRegistry(registry);
        registerProgram(fx.dir.path());
        QCOMPARE(registry->calls, calls);
        QCOMPARE(registry->flushed, 1);
        QCOMPARE(G().Dateityp_registriert, registered);
        // The options record is saved once on success and not touched otherwise.
        QCOMPARE(G().RS_Optionen->recordCount(), registered ? 1L : 0L);
        QCOMPARE(storedFlagRows(), registered ? 1L : 0L);
        QVERIFY(fx.loggedLabels().isEmpty());
        // Failure is silent: no message box and no log record.
        QVERIFY(platform::MessageService::recorded().empty());
    }
};

QTEST_MAIN(TestFileType)
#include "tst_filetype.moc"
