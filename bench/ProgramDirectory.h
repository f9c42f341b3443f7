// A program directory for a benchmark: the folders, the shipped templates as
// the working copies, and the databases open as the program opens them.
#pragma once

#include "engine/Database.h"
#include "platform/FileSystem.h"
#include "storage/DatabaseHandling.h"
#include "storage/Declare.h"
#include "storage/Options.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <functional>

namespace bench {

// `beforeLoad` may fill the working database (its path given) before the
// program opens it.
inline void setUpProgramDirectory(const QString &root,
                                  const std::function<void(const QString &)> &beforeLoad = {})
{
    for (const char *sub : {"Log", "Dat", "DB"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    for (const char *file : {"PX_Org.mdb", "px_4x_b.mdb", "px_4x_m.mdb"}) {
        const QString target = root + QStringLiteral("DB/") + QString::fromLatin1(file);
        QFile::copy(QStringLiteral(PLOXA_PROGRAM_DIR "/") + QString::fromLatin1(file), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    }
    Declare &g = G();
    g.reset();
    g.Verz_Programm = root;
    g.Verz_Dat = root + QStringLiteral("Dat/");
    g.Verz_Log = root + QStringLiteral("Log/");
    g.Verz_DB = root + QStringLiteral("DB/");
    g.DB_Passwort = QStringLiteral("wexor");
    g.Datenbank_Org =
        engine::Database::open(g.Verz_DB + QStringLiteral("PX_Org.mdb"), true, false, QStringLiteral("; pwd=wexor"));
    g.RS_Optionen = g.Datenbank_Org->openRecordset(QStringLiteral("Optionen"));
    A_org_lesen();
    if (beforeLoad)
        beforeLoad(platform::resolvePath(g.Datei_DB_Daten));
    DB_Load();
}

} // namespace bench
