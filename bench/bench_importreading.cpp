// Reading a transfer file that holds no business: the import reads it through
// and ends with "Die Transfer-Datei enthält keine Gewerbedaten!". Its time
// must grow with the file's size alone and its memory must stay put.
//
// For each size: a file of that many MiB, either NUL bytes or text that
// looks nearly like tags ("<betrie", "</betrie", "<struktu") and line ends,
// imported into a fresh working database. Prints the seconds, MB/s and the
// process's peak memory (each size runs in this one process, largest last).
//
//   bench_importreading [nul|text] [MiB ...]   (default nul 64 256 1024)
#include "ProgramDirectory.h"
#include "exchange/Import.h"

#include "engine/Database.h"
#include "platform/MessageService.h"
#include "storage/DatabaseHandling.h"
#include "storage/Declare.h"
#include "storage/Options.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

bool writeFile(const QString &path, qint64 mib, bool text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    if (text) {
        const QByteArray pattern("<betrie</betrie<struktu x\r\n<zahl-betriebe y</rml-versio\n");
        while (chunk.size() < (1 << 20))
            chunk += pattern;
        chunk.truncate(1 << 20);
    } else {
        chunk = QByteArray(1 << 20, '\0');
    }
    for (qint64 i = 0; i < mib; ++i)
        if (f.write(chunk) != chunk.size())
            return false;
    return true;
}

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool text = false;
    if (!args.isEmpty() && (args.first() == QLatin1String("text") || args.first() == QLatin1String("nul")))
        text = args.takeFirst() == QLatin1String("text");
    if (args.isEmpty())
        args = {QStringLiteral("64"), QStringLiteral("256"), QStringLiteral("1024")};
    platform::MessageService::setScript([](const platform::MessageRecord &) { return platform::vbYes; });
    std::printf("file of %s, no business in it\n", text ? "near-tags" : "NUL bytes");
    bool ok = true;
    for (const QString &size : args) {
        const qint64 mib = size.toLongLong();
        QTemporaryDir dir;
        const QString root = dir.path() + QLatin1Char('/');
        bench::setUpProgramDirectory(root);
        const QString path = G().Verz_Dat + QStringLiteral("leer.rml");
        if (!writeFile(path, mib, text)) {
            std::printf("cannot write %s\n", qPrintable(path));
            return 1;
        }
        platform::MessageService::clearRecorded();
        QElapsedTimer timer;
        timer.start();
        Upd_1_Start(path);
        const double seconds = timer.elapsed() / 1000.0;
        const auto boxes = platform::MessageService::recorded();
        const QString last = boxes.empty() ? QString() : boxes.back().text;
        const bool right = last == QStringLiteral("Die Transfer-Datei enthält keine Gewerbedaten!");
        ok = ok && right;
        std::printf("  %6lld MiB  %7.2f s  %7.1f MB/s  peak %5ld MB  %s\n", mib, seconds, mib / seconds,
                    peakMegabytes(), right ? "keine Gewerbedaten" : qPrintable(QStringLiteral("WRONG END: ") + last));
        G().reset();
    }
    return ok ? 0 : 1;
}
