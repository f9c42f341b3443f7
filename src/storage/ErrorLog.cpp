/*
 * Writes error records to ERROR.LOG in the log directory and keeps, in the shared Declare state,
 * whether anything was logged, how many records failed to reach the disk and whether the next
 * record must open with a banner. Error_Log formats and appends one record, while logQuestion and
 * Error_Log_Anzeigen build and show the exit prompt and logOffered clears the counters after it.
 * logCurrentError rethrows the exception in flight to learn its number and source, logs it, and
 * passes unit-spoiling engine errors on as UnitAbandoned. guarded wraps a body with that handler.
 */
#include "storage/ErrorLog.h"

#include "engine/EngineError.h"
#include "platform/Cp1252.h"
#include "platform/FileSystem.h"
#include "platform/MessageService.h"
#include "storage/Declare.h"

#include <QDateTime>
#include <QFile>

namespace {

// Null becomes empty text, bools become Wahr or Falsch, dates become dd.MM.yyyy, and everything
// else goes through QVariant::toString.
QString valueText(const QVariant &v)
{
    if (engine::isNull(v))
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return v.toString();
}

// Verz_Log ends with "/", so the name is appended directly; callers pass the result through
// platform::resolvePath before use.
QString logPath()
{
    return G().Verz_Log + QStringLiteral("ERROR.LOG");
}

} // namespace

void Error_Log(const QVariant &label, const QVariant &source, const QVariant &number, const QVariant &text,
               const QVariant &caption, const QVariant &value)
{
    Declare &g = G();
    QString out;
    const QString crlf = QStringLiteral("\r\n");
    // A banner is also due when the last banner could not be written, so a batch whose first
    // record was lost still opens with one on the next successful write.
    const bool banner = g.Fehler_geloggt == 0 || g.logBannerDue;
    if (banner) {
        const QDateTime now = QDateTime::currentDateTime();
        out += QString(88, QLatin1Char('_')) + crlf;
        out += QString(88, QLatin1Char('#')) + crlf;
        out += QStringLiteral("[Error-Log vom      ") + now.toString(QStringLiteral("dd.MM.yyyy"))
               + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(']') + crlf;
    }
    // Each record is a dashed separator and six labelled lines, padded so the values line up in
    // one column.
    out += QString(38, QLatin1Char('-')) + crlf;
    out += QStringLiteral("Fehler in Sub/Function: ") + valueText(label) + crlf;
    out += QStringLiteral("Fehler-Source:          ") + valueText(source) + crlf;
    out += QStringLiteral("Fehlernummer:           ") + valueText(number) + crlf;
    out += QStringLiteral("Fehlertext:             ") + valueText(text) + crlf;
    out += QStringLiteral("Fehlerortung:           ") + valueText(caption) + crlf;
    out += QStringLiteral("Ortungs-Nummer/BetrNr:  ") + valueText(value) + crlf;

    // The flag goes up on every call: the exit prompt must ask also when the
    // disk or the folder refused the record, and then says what it was.
    g.Fehler_geloggt = 1;
    QFile file(platform::resolvePath(logPath()));
    // Append mode keeps earlier records, and QFile creates the file when it is absent.
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Append);
    if (written) {
        const QByteArray bytes = platform::toCp1252(out);
        // A short write or a failed flush counts the record as lost, just like a failed open.
        written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
    }
    if (written) {
        g.logBannerDue = false;
        return;
    }
    // The banner stays due only if this record was meant to carry it.
    g.logBannerDue = banner;
    ++g.logRecordsLost;
    // For example, label "DB_Load", number 5 and text "y" give "DB_Load, Fehler 5: y".
    g.logLastLost = valueText(label) + QStringLiteral(", Fehler ") + valueText(number) + QStringLiteral(": ") +
                    valueText(text);
}

QString logQuestion()
{
    const Declare &g = G();
    const QChar lf(10);
    QString lost;
    // One lost record gets the singular wording and several get the count with "zuletzt". With
    // zero lost records no sentence is added.
    if (g.logRecordsLost == 1)
        lost = QStringLiteral("Ein Eintrag konnte nicht in die Log-Datei geschrieben werden (") + g.logLastLost +
               QStringLiteral(")!") + lf;
    else if (g.logRecordsLost > 1)
        lost = QString::number(g.logRecordsLost) +
               QStringLiteral(" Einträge konnten nicht in die Log-Datei geschrieben werden (zuletzt ") + g.logLastLost +
               QStringLiteral(")!") + lf;
    // The lines are joined with LF only, not with the CR LF used in the file.
    return QStringLiteral("Update-Fehler!") + lf + lost + QStringLiteral("Wollen Sie die Log-Datei ('") + g.Verz_Log +
           QStringLiteral("ERROR.LOG')") + QStringLiteral(" ansehen?");
}

void logOffered()
{
    Declare &g = G();
    g.Fehler_geloggt = 0;
    g.logRecordsLost = 0;
    g.logLastLost.clear();
    g.logBannerDue = false;
}

void Error_Log_Anzeigen()
{
    Declare &g = G();
    // Nothing logged since the last offer means no prompt at all.
    if (g.Fehler_geloggt == 0)
        return;
    g.Msg_Titel = QStringLiteral("Achtung!");
    g.Msg_Text = logQuestion();
    g.Msg_Stil = 36;
    Msg_Box();
    // The viewer starts only on Yes. Notepad_TaskID records 1 or 0 depending on whether it
    // started.
    if (g.Msg_Antwort == platform::vbYes)
        g.Notepad_TaskID = platform::openWithViewer(platform::resolvePath(logPath())) ? 1.0 : 0.0;
    // The reset runs whatever the answer, so a batch is offered once.
    logOffered();
}

void logCurrentError(const ErrorSite &site)
{
    // These defaults apply when the exception is not an engine error.
    int number = 5;
    QString source = QStringLiteral("PLOXA_4x_Access");
    bool spoilsUnit = false;
    try {
        // Rethrowing the active exception lets the catch clauses sort it. The function must
        // therefore run inside a catch block, because a bare throw with no active exception calls
        // std::terminate.
        throw;
    } catch (const UnitAbandoned &) {
        // A UnitAbandoned was already logged where it arose, so it is passed on unlogged.
        throw; // logged where it struck
    } catch (const engine::EngineError &e) {
        number = e.number();
        source = e.source();
        spoilsUnit = e.spoilsUnit();
    } catch (const std::bad_alloc &) {
        number = 7;
    } catch (...) {
    }
    // The value callback is evaluated only now, at the time of the error.
    const QVariant value = site.value ? site.value() : QVariant(int(G().Ortungs_Nr));
    // The logged text comes from standardErrorText for the number, not from the exception's own
    // message.
    Error_Log(site.label, source, number, engine::standardErrorText(number), site.caption, value);
    // Logging comes first, so the failure is recorded once before the unit's opener gets the
    // exception.
    if (spoilsUnit)
        throw UnitAbandoned{number};
}

bool guarded(const ErrorSite &site, const std::function<void()> &body)
{
    return guardedStep(site, body);
}

bool guarded(const QString &label, const std::function<void()> &body)
{
    // The default caption is used, and the empty value callback makes the record carry Ortungs_Nr.
    return guarded(ErrorSite{label, QStringLiteral("Fehlerortung: "), {}}, body);
}
