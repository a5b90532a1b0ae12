#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// A table of numbers: named columns, rows counted from 0, stored as CSV text.
//
// File form: UTF-8, one line per row, lines ended by "\n", cells separated by ",", numbers in
// the C locale whatever the user's locale. The first line holds the column names (quoted
// only when a name holds a comma, a quote or a line break). Integral values are written
// without a decimal point; other values in the shortest form that reads back to the same
// double. A file is exactly headerText() + "\n" followed by rowText(r) + "\n" for each row.
//
// Cells: every cell is a double; a cell never written, a column a row does not reach, and a
// row or column outside the table all read as 0. Loading is forgiving: blank lines before the
// header and between rows are skipped, cells that do not parse as numbers read as 0, rows
// shorter than the header are padded with 0, cells beyond the header are dropped, and a
// truncated last line keeps what it holds. A file with a NUL byte (UTF-16 text, binary data)
// or a header of more than maxColumns names is unreadable.
//
// Stored data is never lost to a failed load: when load(path) failed on a file that is not
// empty, the first save to that path moves the file aside to path + ".bad" (or ".1.bad", ...)
// before it writes, and fails without writing when the move fails.
//
// Threading: every public operation takes the table's lock, so one worker thread may read
// and write cells while the owning thread reads or saves them. Saves hold the lock for
// reading while they write the file, so writers wait until a save is done. A sequence of
// calls (read a row, then write it) is not atomic as a whole.
class NumericTableCSV : public QObject
{
    Q_OBJECT
public:
    explicit NumericTableCSV(QObject *parent = nullptr);

    // Replaces the table by the file's contents. Returns false, leaving the table as it was,
    // when the file is missing, unreadable or holds no header line.
    bool load(const QString &path);
    // The rows of the file at path as load would read them, counted without loading the
    // table; -1 when load would fail.
    static int countRows(const QString &path);
    // Writes the whole table to path atomically (the file is replaced only once fully
    // written). writeHeader false leaves out the header line. False when the file cannot be
    // written; the table is unchanged either way.
    bool save(const QString &path, bool writeHeader = true);
    // Brings the file at path up to date by appending the rows added since the previous
    // save of this table to the same path, when that file is still exactly what the
    // previous save wrote and no earlier row or header changed since. In every other case
    // it does a whole save(path, true). The resulting file is byte for byte what save would
    // write.
    bool saveAppendingRows(const QString &path);

    // Sets the column names. Existing rows keep their cells by position.
    void setHeaders(const QStringList &headers);
    QStringList headers() const;
    int columnCount() const;
    // The position of a column, -1 when the table has no column of that name.
    int columnIndex(const QString &column) const;

    int count() const;

    // Writes one cell. Writing a row at count() or beyond appends rows (gap rows read as 0),
    // up to maxRowGap rows past the end; a negative row or a row further out is refused.
    // A name the table lacks adds that column at the end; an index outside the columns is
    // refused. The value is taken as a double (text that is not a number gives 0).
    bool setValue(int row, const QString &column, const QVariant &value);
    bool setValue(int row, int column, const QVariant &value);

    // The cell as a double QVariant; an invalid QVariant (which converts to 0) when the row
    // or the column is outside the table.
    QVariant valueAt(const QString &column, int row) const;
    double doubleValueAt(const QString &column, int row) const;
    double doubleValueAt(int column, int row) const;

    // The cells of one column from row first to row last, both included; last -1 means the
    // last row. The range is limited to the table's rows. An unknown column gives 0 for
    // each row of the range.
    QList<double> doubleValuesAt(const QString &column, int first = 0, int last = -1) const;
    QList<QVariant> valuesAt(const QString &column, int first = 0, int last = -1) const;

    // The exact text of the header line and of one row as save writes them, without the line
    // break. rowText of a row outside the table is empty.
    QByteArray headerText() const;
    QByteArray rowText(int row) const;

    // The text form of one cell value.
    static QByteArray numberText(double value);

    static const int maxRowGap = 100000;
    // Far above any table the program writes; each column costs memory in every row.
    static const int maxColumns = 10000;

private:
    struct SavedState
    {
        QString path;
        qint64 size = -1;
        qint64 modified = -1;
        int rows = 0;
        bool valid = false;
    };

    int ensureColumnLocked(const QString &column);
    bool setCellLocked(int row, int column, double value);
    double cellLocked(int row, int column) const;
    QByteArray headerTextLocked() const;
    QByteArray rowTextLocked(int row) const;
    void appendRowTextLocked(QByteArray &out, int row) const;
    void rangeLocked(int &first, int &last) const;
    void rebuildIndexLocked();
    bool recordSaveLocked(const QString &path, int rows);
    bool moveUnreadAsideLocked(const QString &path);

    mutable QReadWriteLock m_lock;
    QStringList m_headers;
    QHash<QString, int> m_index;
    // Rows may be shorter than the header: cells past a row's end read as 0.
    QVector<QVector<double>> m_rows;

    // Serialises saves; the saved state is written only with this mutex and the read lock
    // held, and invalidated only with the write lock held.
    QMutex m_saveMutex;
    SavedState m_saved;
    // The file of the last failed load, guarded by the save mutex.
    QString m_unreadFile;
};
