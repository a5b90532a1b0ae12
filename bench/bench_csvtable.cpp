#include "benchregistry.h"
#include "numerictablecsv.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

// Times the results-table sized CSV table: filling, whole saves, loading, whole-column reads,
// and per-row saving by appending against per-row whole saves.
namespace {

const int kColumns = 419; // the results table's column count with 17 AUs

NumericTableCSV *makeTable(int rows)
{
    auto *table = new NumericTableCSV;
    QStringList headers;
    for (int c = 0; c < kColumns; ++c)
        headers << QStringLiteral("col%1").arg(c);
    table->setHeaders(headers);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kColumns; ++c)
            table->setValue(r, c, c < 5 ? QVariant(r) : QVariant(float(r * 0.37 + c * 0.01)));
    }
    return table;
}

int run(const QStringList &args)
{
    const int rows = args.isEmpty() ? 9000 : qMax(1, args.first().toInt());
    const int appendRows = 300;
    QTextStream out(stdout);
    QTemporaryDir dir;
    QElapsedTimer timer;

    timer.start();
    NumericTableCSV *table = makeTable(rows);
    out << "fill " << rows << "x" << kColumns << ": " << timer.elapsed() << " ms\n";

    timer.restart();
    table->save(dir.filePath("whole.csv"), true);
    out << "whole save: " << timer.elapsed() << " ms\n";

    NumericTableCSV loaded;
    timer.restart();
    loaded.load(dir.filePath("whole.csv"));
    out << "load: " << timer.elapsed() << " ms (" << loaded.count() << " rows)\n";

    timer.restart();
    double sum = 0;
    for (int c = 0; c < kColumns; ++c) {
        for (double v : loaded.doubleValuesAt(QStringLiteral("col%1").arg(c)))
            sum += v;
    }
    out << "all columns read whole: " << timer.elapsed() << " ms (checksum " << sum << ")\n";

    // Per-row saving, the way a recording or the batch merge saves each new row.
    for (const bool append : { true, false }) {
        const QString path = dir.filePath(append ? "append.csv" : "rewrite.csv");
        table->save(path, true);
        timer.restart();
        for (int r = rows; r < rows + appendRows; ++r) {
            for (int c = 0; c < kColumns; ++c)
                table->setValue(r, c, r);
            if (append)
                table->saveAppendingRows(path);
            else
                table->save(path, true);
        }
        out << (append ? "appending" : "whole")
            << " save per row: " << double(timer.elapsed()) / appendRows << " ms per row\n";
        table->setHeaders(table->headers()); // keeps rows; next pass adds more
    }
    delete table;
    return 0;
}

const BenchRegistry::Entry entry("csvtable", "csvtable [rows]: CSV table fill, save, load, append",
                                 run);

} // namespace
