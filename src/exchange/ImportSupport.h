#pragma once

// Helpers shared by the block procedures of the import; not for other areas.

#include "storage/Declare.h"
#include "storage/ErrorLog.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace exchange::detail {

// The record set behind a global, or error 91 when it was never opened (a
// failed DB_Load leaves it so); the handlers log that like any other error.
engine::Recordset &recordset(const RS &rs, const char *name);

// "[column] = 'value'" with the value's apostrophes doubled.
QString keyIs(const QString &column, const QString &value);

// The same for a history number: an empty one also matches the Null that a
// betrieb row keeps when its betr-hist-nr element had no content, so that a
// re-import replaces that row instead of adding a second one.
QString histKeyIs(const QString &column, const QString &value);

// The same as criteria patterns (engine::criteriaWithValues) for the
// deletes, which bind the keys instead of quoting them into a text:
// "[column] = ?", and for an empty history number "([column] = ? OR
// [column] Is Null)" with the empty value.
QString keyPattern(const QString &column);
QString histKeyPattern(const QString &column, const QString &value);

// Upd_6_Kill for the criteria of a pattern and its values; false when it
// failed (and logged why).
bool killMatching(const QString &pattern, const std::vector<QString> &values, RS &rs);

// What the deletes at the start of the business being written took away.
// A person's permits and craft cards of this business, and its links to
// this business, went with them: until one is written again, searching or
// deleting them finds nothing and needs no statement. Values beyond ASCII
// are always left to the database, whose comparison of them is its own.
class BusinessDeletes
{
public:
    // Opened by Upd_3_Betr for its business, closed when it leaves; the
    // person procedures called from elsewhere find none open.
    explicit BusinessDeletes(const QString &betrNr);
    ~BusinessDeletes();
    BusinessDeletes(const BusinessDeletes &) = delete;
    BusinessDeletes &operator=(const BusinessDeletes &) = delete;

    enum Table { Permits, CraftCards, Links };
    static void cleared(Table table);
    // A permit or craft card of pers is (about to be) written.
    static void personRowWritten(const QString &pers);
    // A person's rows of this business in the table may exist.
    static bool mayExist(Table table, const QString &betrNr, const QString &pers);
    // A link row was written with these values (jp null: without pers-nr-jp),
    // or, written = false, may have been written with others.
    static void linkWritten(bool written, const QString &pers, const QString &funktion, const QString *jp);
    // Whether a link row of the business with these values exists, when that
    // is known without asking the database.
    static std::optional<bool> linkExists(const QString &betrNr, const QString &pers, const QString &funktion,
                                          const QString *jp);
};

// An element line taken apart without copies, as Upd_9_ExtrFeldInhalt and
// Upd_8_ExtrFeldInhalt hand it out. named: the name is not "kein Name";
// filled: the content is neither blank nor "kein Inhalt". The content view
// is only meant when filled.
struct Element
{
    QStringView name, content;
    bool named = false, filled = false;
};
Element elementOf(const QString &line);
// The element name alone: "kein Name" when the line has none.
QStringView elementName(const QString &line);

// Imp_Inhalt and Imp_Name follow the element lines written. Nothing reads
// them while a block is written, so the procedures note the last line (or
// that they were emptied) and a LineGlobals hands it to them on leaving;
// one inside another leaves that to the outer one, which hands on the
// same last line.
void noteLine(const QString &line);
void emptyLineGlobals();
class LineGlobals
{
public:
    LineGlobals();
    ~LineGlobals();
    LineGlobals(const LineGlobals &) = delete;
    LineGlobals &operator=(const LineGlobals &) = delete;
};

// Writes one element line into the row being added to rs: its content into
// the column of its name. True when a value was written; a line without name
// or content writes nothing; a name that is no column fails at the lookup
// and is logged at site. Runs inside a LineGlobals, which hands the line on
// to Imp_Inhalt and Imp_Name while the line still exists.
bool writeLine(const QString &line, RS &rs, const ErrorSite &site);
// The same for a line already taken apart into e.
bool writeLine(const QString &line, const Element &e, RS &rs, const ErrorSite &site);

// The typ of a legal form in Rechtsformen, nothing when the code is not
// there. The table does not change while an import runs, so each code is read
// once per import; forgetLegalForms starts over.
std::optional<QString> legalFormType(const QString &code);
void forgetLegalForms();

// A key taken from a line that had no content counts as no key.
inline QString keyValue(const QString &content)
{
    return content == QStringLiteral("kein Inhalt") ? QString() : content;
}

} // namespace exchange::detail
