/*
 * Tests a table of numbers kept as CSV by saving it, loading it and comparing both file bytes and
 * cells. Qt Test runs initTestCase before the other slots; it tries to make Russian the locale,
 * whose decimal comma must not leak into the files. Most slots share one temporary folder and
 * reuse file names in it, so a slot writes its file anew before relying on it. The later slots
 * compare appending saves with whole saves, check what happens to files that do not load, and let
 * a second thread write cells during saves.
 */
#include "numerictablecsv.h"
#include "rulocale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <sys/stat.h>

class TestNumericTableCSV final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTripUnderRussianLocale();
    void numberForms_data();
    void numberForms();
    void cellAddressing();
    void columnRanges_data();
    void columnRanges();
    void badInput_data();
    void badInput();
    void failedLoadKeepsTable();
    void unreadableFileIsMovedAside_data();
    void unreadableFileIsMovedAside();
    void countRowsWithoutLoading_data();
    void countRowsWithoutLoading();
    void appendedSavesMatchWholeSave();
    void appendFallsBackToWholeSave_data();
    void appendFallsBackToWholeSave();
    void workerWritesWhileOwnerReads();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static QByteArray read(const QString &file);
    static void write(const QString &file, const QByteArray &bytes);
    static QByteArray utf16(const QString &text);
    static QByteArray wideHeader();

    QTemporaryDir m_dir;
    // Set once in initTestCase. False leads to a warning there, not to a failure or a skip, so the
    // remaining slots run with whatever locale is in place.
    bool m_cLocaleSwitched = false;
};

// A file that cannot be opened gives the same empty array as an empty file. Comparisons with
// non-empty expected bytes therefore fail for a missing file too.
QByteArray TestNumericTableCSV::read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates what an earlier slot or data row left under the same name. A failed check here ends
// only this helper; the calling test is marked as failed but goes on.
void TestNumericTableCSV::write(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Puts the two bytes FF FE, the little-endian byte order mark, before the text's own code units.
// These are copied in the machine's byte order, two bytes each, so "a\n1\n" gives 2 + 4 * 2 = 10
// bytes on a little-endian machine.
QByteArray TestNumericTableCSV::utf16(const QString &text)
{
    return QByteArray("\xFF\xFE") +
        QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// Names columns c0 to c followed by maxColumns, which makes maxColumns + 1 of them, one more than
// the limit. The short data row below is well formed, so the header's width is the only reason to
// refuse the file.
QByteArray TestNumericTableCSV::wideHeader()
{
    QByteArray header = "c0";
    for (int i = 1; i <= NumericTableCSV::maxColumns; ++i)
        header += ",c" + QByteArray::number(i);
    return header + "\n1,2\n";
}

void TestNumericTableCSV::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The && skips the check of the C library when activate fails, so the flag is true only if
    // both steps worked.
    m_cLocaleSwitched = rulocale::activate(m_dir.path()) && rulocale::cLibraryUsesComma();
    if (!m_cLocaleSwitched)
        qWarning("ru_RU C locale unavailable; only the Qt default locale is Russian");
}

void TestNumericTableCSV::roundTripUnderRussianLocale()
{
    // Guards the test itself: without a decimal comma in the default locale, the byte comparison
    // below would prove nothing about locale handling.
    QCOMPARE(QLocale().decimalPoint(), QChar(','));
    NumericTableCSV table;
    table.setHeaders({ "frame", "confidence", "pose_Rx", "big" });
    for (int row = 0; row < 3; ++row) {
        QVERIFY(table.setValue(row, "frame", row));
        // Gives 0.975, 0.725 and 0.475 for rows 0 to 2, values whose fraction would show a decimal
        // comma at once.
        QVERIFY(table.setValue(row, "confidence", 0.975 - row * 0.25));
        // Stored as a float and addressed by index, 2 being pose_Rx. The file must show the short
        // text -0.1, not the longer digits that appear when a float is widened to double.
        QVERIFY(table.setValue(row, 2, QVariant(float(-0.1f * (row + 1)))));
        // Too large for a 32-bit integer but below 2^53, so a double still holds it exactly and
        // the file must show every digit.
        QVERIFY(table.setValue(row, "big", qint64(1234567890123LL) + row));
    }
    QVERIFY(table.save(path("ru.csv"), true));
    QCOMPARE(read(path("ru.csv")),
             QByteArray("frame,confidence,pose_Rx,big\n"
                        "0,0.975,-0.1,1234567890123\n"
                        "1,0.725,-0.2,1234567890124\n"
                        "2,0.475,-0.3,1234567890125\n"));

    NumericTableCSV loaded;
    QVERIFY(loaded.load(path("ru.csv")));
    QCOMPARE(loaded.headers(), table.headers());
    QCOMPARE(loaded.count(), 3);
    QCOMPARE(loaded.doubleValueAt("confidence", 1), 0.725);
    // The text -0.3 read as a double differs slightly from the float -0.3f, so the value is
    // narrowed to float before comparing.
    QCOMPARE(float(loaded.doubleValueAt(2, 2)), -0.3f);
    QCOMPARE(loaded.valueAt("big", 2).toLongLong(), 1234567890125LL);
}

void TestNumericTableCSV::numberForms_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    // The sign is dropped in the text. The check after loading still passes, because 0.0 and -0.0
    // compare equal.
    QTest::newRow("negative zero") << -0.0 << QByteArray("0");
    QTest::newRow("integer") << 1000000.0 << QByteArray("1000000");
    QTest::newRow("negative integer") << -42.0 << QByteArray("-42");
    // Up to this size a double holds every integer exactly, so the text must have all sixteen
    // digits and no exponent.
    QTest::newRow("2^53 - 1") << 9007199254740991.0 << QByteArray("9007199254740991");
    // Sixteen digits are enough here to read back the same double.
    QTest::newRow("third") << 1.0 / 3.0 << QByteArray("0.3333333333333333");
    // Very small and very large values switch to an exponent, written with a sign and at least two
    // digits.
    QTest::newRow("tiny") << 1.5e-7 << QByteArray("1.5e-07");
    QTest::newRow("huge") << 1e300 << QByteArray("1e+300");
    QTest::newRow("nan") << std::nan("") << QByteArray("nan");
}

void TestNumericTableCSV::numberForms()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    // Checks the text on its own first; the saved file further down must contain the same text, so
    // both ways of writing a number have to agree.
    QCOMPARE(NumericTableCSV::numberText(value), text);

    NumericTableCSV table;
    table.setHeaders({ "v" });
    table.setValue(0, 0, value);
    QVERIFY(table.save(path("number.csv"), true));
    QCOMPARE(read(path("number.csv")), "v\n" + text + "\n");
    NumericTableCSV loaded;
    QVERIFY(loaded.load(path("number.csv")));
    const double back = loaded.doubleValueAt(0, 0);
    // NaN does not equal even itself, so it is recognised with isnan instead of being compared
    // with the input.
    if (std::isnan(value))
        QVERIFY(std::isnan(back));
    else
        QCOMPARE(back, value);
}

void TestNumericTableCSV::cellAddressing()
{
    NumericTableCSV table;
    table.setHeaders({ "a", "b" });
    QCOMPARE(table.count(), 0);

    // Row count() appends; later cells of a fresh row read as 0.
    QVERIFY(table.setValue(0, "a", 1));
    QCOMPARE(table.count(), 1);
    QCOMPARE(table.doubleValueAt("b", 0), 0.0);
    QCOMPARE(table.valueAt("b", 0), QVariant(0.0));

    // A row past the end appends the gap as zero rows.
    QVERIFY(table.setValue(3, 1, 7));
    QCOMPARE(table.count(), 4);
    QCOMPARE(table.doubleValueAt("a", 2), 0.0);
    QCOMPARE(table.doubleValueAt(1, 3), 7.0);

    // Refused writes change nothing.
    QVERIFY(!table.setValue(-1, "a", 1));
    // With two columns the valid indexes are 0 and 1. An index past the end is refused, whereas an
    // unknown name adds a column, as shown further down.
    QVERIFY(!table.setValue(0, 2, 1));
    // The table has 4 rows, so this row would leave a gap of maxRowGap + 1 zero rows. The limit
    // keeps one stray row number from blowing up the table.
    QVERIFY(!table.setValue(4 + NumericTableCSV::maxRowGap + 1, "a", 1));
    QCOMPARE(table.count(), 4);
    QCOMPARE(table.headers(), QStringList({ "a", "b" }));

    // An unknown name adds the column; text that is not a number is 0.
    QVERIFY(table.setValue(1, "c", QStringLiteral("1.25")));
    QVERIFY(table.setValue(2, "c", QStringLiteral("abc")));
    QCOMPARE(table.headers(), QStringList({ "a", "b", "c" }));
    QCOMPARE(table.doubleValueAt("c", 1), 1.25);
    QCOMPARE(table.doubleValueAt("c", 2), 0.0);
    // Row 0 was never given a "c", so a column added later reads as 0 in the rows that were there
    // before it.
    QCOMPARE(table.doubleValueAt("c", 0), 0.0);

    // Outside the table everything reads as 0; valueAt says so with an invalid variant.
    QCOMPARE(table.doubleValueAt("missing", 0), 0.0);
    QCOMPARE(table.doubleValueAt(9, 0), 0.0);
    QCOMPARE(table.doubleValueAt("a", 99), 0.0);
    QVERIFY(!table.valueAt("a", 99).isValid());
    QVERIFY(!table.valueAt("missing", 0).isValid());

    // Narrowing the header hides the cells beyond it, also once the column comes back.
    table.setHeaders({ "a" });
    // Cell (3, 1) still held 7 before the header shrank to one column; now it lies outside the
    // table and reads as 0.
    QCOMPARE(table.doubleValueAt(1, 3), 0.0);
    QVERIFY(table.setValue(0, "b", 5));
    // The new "b" takes index 1 again, the place of the old one. The 7 once stored in row 3 must
    // not come back with it.
    QCOMPARE(table.doubleValueAt("b", 3), 0.0);
    // The row text has no line break at its end; callers add it themselves.
    QCOMPARE(table.rowText(3), QByteArray("0,0"));
}

void TestNumericTableCSV::columnRanges_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<double>>("values");
    // A last row of -1 stands for the end of the column, so 0 and -1 return all five values.
    QTest::newRow("whole column") << 0 << -1 << QList<double> { 0, 10, 20, 30, 40 };
    QTest::newRow("inner range, both ends included") << 1 << 3 << QList<double> { 10, 20, 30 };
    QTest::newRow("one row") << 2 << 2 << QList<double> { 20 };
    // Bounds outside the table are clipped: rows 3 to 99 of a five-row table become 3 to 4 and
    // give 30 and 40.
    QTest::newRow("last past the end") << 3 << 99 << QList<double> { 30, 40 };
    QTest::newRow("negative first") << -5 << 1 << QList<double> { 0, 10 };
    // An empty range gives an empty list; the bounds are not swapped.
    QTest::newRow("first after last") << 3 << 2 << QList<double> {};
    QTest::newRow("first past the end") << 7 << -1 << QList<double> {};
}

void TestNumericTableCSV::columnRanges()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<double>, values);
    NumericTableCSV table;
    table.setHeaders({ "frame", "v" });
    for (int row = 0; row < 5; ++row)
        table.setValue(row, "v", row * 10);
    QCOMPARE(table.doubleValuesAt("v", first, last), values);
    QList<QVariant> variants;
    for (double v : values)
        variants << QVariant(v);
    QCOMPARE(table.valuesAt("v", first, last), variants);
    // An unknown column reads as zeros, but the range is clipped as for a real one: rows 1 to 3
    // give three zeros, and an empty range gives none.
    QCOMPARE(table.doubleValuesAt("unknown", first, last),
             QVector<double>(values.size(), 0.0).toList());
}

void TestNumericTableCSV::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QList<QList<double>>>("rows");

    // Combines a UTF-8 byte order mark, quotes, a space after a separator and CRLF line ends. The
    // mark, the quotes and the space must go, while the comma inside the quotes stays part of the
    // third name.
    QTest::newRow("foreign header, quoted and spaced")
        << QByteArray("\xEF\xBB\xBF\"Time (s)\", Pupil,\"a,b\"\r\n1.5,2,3\r\n")
        << QStringList { "Time (s)", "Pupil", "a,b" } << QList<QList<double>> { { 1.5, 2, 3 } };
    QTest::newRow("short header drops extra cells")
        << QByteArray("a,b\n1,2,3,4\n5,6,7\n") << QStringList { "a", "b" }
        << QList<QList<double>> { { 1, 2 }, { 5, 6 } };
    // The header decides the width. Missing cells at the end and empty cells in between both
    // become 0, so ",,4" reads as 0, 0, 4.
    QTest::newRow("ragged rows padded with 0")
        << QByteArray("a,b,c\n1\n2,3\n,,4\n") << QStringList { "a", "b", "c" }
        << QList<QList<double>> { { 1, 0, 0 }, { 2, 3, 0 }, { 0, 0, 4 } };
    // An unfinished exponent, hexadecimal, a word and a lone sign are not numbers and give 0
    // without failing the load. Quotes, a leading plus and surrounding spaces are accepted, hence
    // 2, 3 and 4 in the middle row.
    QTest::newRow("text and decimal commas read as 0")
        << QByteArray("a,b,c\nx,1e,0x10\n\"2\",+3, 4 \n1;5,true,-\n")
        << QStringList { "a", "b", "c" }
        << QList<QList<double>> { { 0, 0, 0 }, { 2, 3, 4 }, { 0, 0, 0 } };
    // The last line has no line break and stops inside a number: "5." still reads as 5, and the
    // missing third cell is filled with 0.
    QTest::newRow("truncated last line keeps its cells")
        << QByteArray("a,b,c\n1,2,3\n4,5.") << QStringList { "a", "b", "c" }
        << QList<QList<double>> { { 1, 2, 3 }, { 4, 5, 0 } };
    QTest::newRow("blank lines are not rows")
        << QByteArray("a\n\n1\n   \n2\n\n") << QStringList { "a" }
        << QList<QList<double>> { { 1 }, { 2 } };
    QTest::newRow("blank lines before the header")
        << QByteArray("\r\n  \na,b\n1,2\n") << QStringList { "a", "b" }
        << QList<QList<double>> { { 1, 2 } };
    QTest::newRow("header only") << QByteArray("a,b") << QStringList { "a", "b" }
                                 << QList<QList<double>> {};
    // The length 11 is given because the bytes contain a zero, where a plain C string would end.
    // The row starts with no readable number and the header has one column, so a single 0 remains.
    QTest::newRow("binary noise") << QByteArray("h\n\x01\x02,\xff\xfe\x00,9\n", 11)
                                  << QStringList { "h" } << QList<QList<double>> { { 0 } };
}

void TestNumericTableCSV::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, headers);
    QFETCH(QList<QList<double>>, rows);
    write(path("bad.csv"), bytes);
    NumericTableCSV table;
    QVERIFY(table.load(path("bad.csv")));
    QCOMPARE(table.headers(), headers);
    QCOMPARE(table.count(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(table.doubleValueAt(c, r), rows[r][c]);
    }
}

void TestNumericTableCSV::failedLoadKeepsTable()
{
    NumericTableCSV table;
    table.setHeaders({ "a" });
    table.setValue(0, "a", 5);
    QVERIFY(!table.load(path("does-not-exist.csv")));
    write(path("empty.csv"), QByteArray());
    QVERIFY(!table.load(path("empty.csv")));
    write(path("blank.csv"), QByteArray("  \r\n\n"));
    QVERIFY(!table.load(path("blank.csv")));
    write(path("utf16.csv"), utf16("a\n1\n"));
    QVERIFY(!table.load(path("utf16.csv")));
    // Opening a folder as a table must fail like any other unreadable path and leave the table
    // alone.
    QVERIFY(!table.load(m_dir.path())); // a folder
    QCOMPARE(table.headers(), QStringList { "a" });
    QCOMPARE(table.doubleValueAt("a", 0), 5.0);
}

// A file that exists but did not load is never written over: the next save puts it aside.
void TestNumericTableCSV::unreadableFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-16") << utf16("frame,success\n0,1\n1,1\n");
    // Dropping the first two bytes removes the mark, so only the zero byte in each code unit tells
    // this from plain text.
    QTest::newRow("UTF-16 without a byte order mark") << utf16("frame\n0\n").mid(2);
    QTest::newRow("too many columns") << wideHeader();
}

void TestNumericTableCSV::unreadableFileIsMovedAside()
{
    QFETCH(QByteArray, bytes);
    // A folder of its own for each data row makes the file count below exact and lets the
    // numbering of the .bad names start afresh.
    QTemporaryDir dir;
    const QString file = dir.filePath("t.csv");
    write(file, bytes);
    NumericTableCSV table;
    QVERIFY(!table.load(file));
    table.setHeaders({ "frame" });
    table.setValue(0, "frame", 7);
    // The failed load above makes this save rename the old file to t.csv.bad before it writes the
    // new one.
    QVERIFY(table.save(file));
    QCOMPARE(read(file + ".bad"), bytes);
    QCOMPARE(read(file), QByteArray("frame\n7\n"));
    // Once aside, later saves write as usual; a second failed load keeps both earlier files.
    table.setValue(1, "frame", 8);
    QVERIFY(table.saveAppendingRows(file));
    // The two files are t.csv and t.csv.bad; the appending save must not have put another one
    // aside.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    write(file, bytes);
    QVERIFY(!table.load(file));
    QVERIFY(table.save(file));
    // The name t.csv.bad is already taken, so the second unreadable file gets .1.bad, and the
    // first one must still be there with its bytes.
    QCOMPARE(read(file + ".1.bad"), bytes);
    QCOMPARE(read(file + ".bad"), bytes);
}

void TestNumericTableCSV::countRowsWithoutLoading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rows");
    QTest::newRow("plain") << QByteArray("a,b\n1,2\n3,4\n") << 2;
    // Blank lines before the header, between rows and after them are not counted, and the last row
    // counts without a line break: two rows.
    QTest::newRow("byte order mark, blank lines, no final break")
        << QByteArray("\xEF\xBB\xBF\n a,b\r\n\n1,2\r\n  \n3,4") << 2;
    QTest::newRow("header only") << QByteArray("a,b\n") << 0;
    // No header at all gives -1, unlike a header without rows, which is a valid table and gives 0.
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("UTF-16") << utf16("a\n1\n") << -1;
    QTest::newRow("too many columns") << wideHeader() << -1;
}

void TestNumericTableCSV::countRowsWithoutLoading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    write(path("count.csv"), bytes);
    QCOMPARE(NumericTableCSV::countRows(path("count.csv")), rows);
    NumericTableCSV table;
    // Counting and loading must judge a file alike, so a failed load is mapped to -1 and compared
    // with the same expected number.
    QCOMPARE(table.load(path("count.csv")) ? table.count() : -1, rows);
    QCOMPARE(NumericTableCSV::countRows(path("missing.csv")), -1);
}

// A file keeps its inode number while it is written in place and gets another when a new file is
// moved over its name. 0 stands for a file that stat cannot reach.
static ino_t inodeOf(const QString &file)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : 0;
}

void TestNumericTableCSV::appendedSavesMatchWholeSave()
{
    NumericTableCSV table;
    table.setHeaders({ "frame", "timestamp", "confidence", "x0" });
    const QString appended = path("appended.csv");
    // The folder is shared, so a leftover file is removed to make sure that the first save starts
    // from nothing.
    QFile::remove(appended);
    QVERIFY(table.saveAppendingRows(appended)); // header only, written whole
    QCOMPARE(read(appended), table.headerText() + '\n');
    // Taken after the first save, which creates the file; from here on the number must not change.
    const ino_t inode = inodeOf(appended);

    QByteArray expected = table.headerText() + '\n';
    for (int row = 0; row < 50; ++row) {
        table.setValue(row, "frame", row);
        table.setValue(row, "timestamp", qint64(row) * 40);
        table.setValue(row, "confidence", 0.5 + row / 1000.0);
        table.setValue(row, "x0", float(row) / 3.0f);
        QVERIFY(table.saveAppendingRows(appended));
        // Built from rowText, so the comparison is about which rows reach the file and in what
        // order, not about how numbers are written.
        expected += table.rowText(row) + '\n';
    }
    // Appending writes in place; a whole save would have replaced the file.
    QCOMPARE(inodeOf(appended), inode);
    QCOMPARE(read(appended), expected);

    // Several new rows at once are appended together.
    for (int row = 50; row < 53; ++row)
        table.setValue(row, "frame", row);
    // Rows 50 to 52 are all unsaved here, so one call must add three lines. Their unset cells are
    // written as 0.
    QVERIFY(table.saveAppendingRows(appended));
    QCOMPARE(inodeOf(appended), inode);
    QVERIFY(table.save(path("whole.csv"), true));
    QCOMPARE(read(appended), read(path("whole.csv")));
}

void TestNumericTableCSV::appendFallsBackToWholeSave_data()
{
    // Each row names a change made between a whole save and the next appending save. Adding only
    // the new row would then leave a wrong file, so the result must equal a whole save.
    QTest::addColumn<QString>("change");
    QTest::newRow("earlier row changed") << "earlier row";
    QTest::newRow("last saved row changed") << "last saved row";
    QTest::newRow("header changed") << "header";
    QTest::newRow("column added by name") << "new column";
    QTest::newRow("file changed by someone else") << "file edited";
    QTest::newRow("file removed") << "file removed";
    QTest::newRow("table reloaded") << "reloaded";
    QTest::newRow("saved to another path in between") << "other path";
    QTest::newRow("saved without header in between") << "no header";
}

void TestNumericTableCSV::appendFallsBackToWholeSave()
{
    QFETCH(QString, change);
    const QString file = path("fallback.csv");
    NumericTableCSV table;
    table.setHeaders({ "frame", "v" });
    for (int row = 0; row < 4; ++row)
        table.setValue(row, "frame", row);
    QVERIFY(table.save(file, true));
    // Rows 0 to 3 are in the file and row 4 is not. Without one of the changes below, the next
    // save would have just this row to append.
    table.setValue(4, "frame", 4);

    if (change == "earlier row")
        table.setValue(1, "v", 9);
    else if (change == "last saved row")
        table.setValue(3, "v", 9);
    else if (change == "header")
        table.setHeaders({ "frame", "w" });
    else if (change == "new column")
        table.setValue(4, "extra", 1);
    else if (change == "file edited")
        write(file, QByteArray("frame,v\n"));
    else if (change == "file removed")
        QFile::remove(file);
    else if (change == "reloaded")
        QVERIFY(table.load(file));
    else if (change == "other path")
        QVERIFY(table.save(path("elsewhere.csv"), true));
    else if (change == "no header")
        QVERIFY(table.save(file, false));

    // Loading replaced the table with the four saved rows and dropped row 4, so it is set again to
    // give the save something new.
    if (change == "reloaded")
        table.setValue(4, "frame", 4);
    QVERIFY(table.saveAppendingRows(file));
    QVERIFY(table.save(path("fallback-whole.csv"), true));
    // With "file edited", for instance, the file held only its header; appending alone would give
    // row 4 without rows 0 to 3.
    QCOMPARE(read(file), read(path("fallback-whole.csv")));
}

void TestNumericTableCSV::workerWritesWhileOwnerReads()
{
    // Both threads use this table and the test takes no lock around it, so the table has to order
    // the access itself.
    NumericTableCSV table;
    table.setHeaders({ "frame", "anger", "happy" });
    for (int row = 0; row < 200; ++row)
        table.setValue(row, "frame", row);
    std::atomic<bool> stop { false };
    QThread *worker = QThread::create([&] {
        for (int pass = 1; !stop; ++pass) {
            // The worker touches existing rows of the second and third columns only. The row count
            // and the "frame" column therefore stay fixed, which is what the checks on the owner's
            // side rely on.
            for (int row = 0; row < 200; ++row) {
                table.setValue(row, "anger", pass);
                table.setValue(row, 2, -pass);
            }
        }
    });
    worker->start();
    QElapsedTimer timer;
    timer.start();
    int saves = 0;
    // Reads and saves for 300 ms while the worker keeps writing. The list must have 200 values
    // each time, though which pass they come from is open.
    while (timer.elapsed() < 300) {
        const QList<double> anger = table.doubleValuesAt("anger");
        QCOMPARE(anger.size(), 200);
        QVERIFY(table.save(path("shared.csv"), true));
        ++saves;
    }
    stop = true;
    // The worker holds references to table and stop, both local to this function, so it must have
    // ended before they go out of scope.
    QVERIFY(worker->wait(10000));
    delete worker;
    QVERIFY(saves > 0);
    NumericTableCSV loaded;
    QVERIFY(loaded.load(path("shared.csv")));
    QCOMPARE(loaded.count(), 200);
    // "frame" was filled before the worker started, so row 199 must hold 199 whichever save came
    // last.
    QCOMPARE(loaded.doubleValueAt("frame", 199), 199.0);
}

QTEST_GUILESS_MAIN(TestNumericTableCSV)
#include "tst_numerictablecsv.moc"
