/*
 * Keeps a table of doubles in memory and moves it to and from CSV text. Loading parses the file
 * into local rows and swaps them in only on success; a failed load marks a non-empty file so that
 * a save moves it aside first. Saving builds the text in memory, then replaces the file or, when
 * the record of the last save still fits, just appends the new rows. Methods ending in Locked take
 * no lock and rely on their callers to hold it. Code that needs both locks takes m_saveMutex
 * before m_lock.
 */
#include "numerictablecsv.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <charconv>
#include <cmath>

namespace {

// Doubles whose integral value is exactly representable print as plain integers.
const double kLargestExactInteger = 9007199254740992.0; // 2^53

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Parses one cell in the C locale: surrounding blanks and quotes are ignored, and anything
// that is not wholly a number reads as 0.
double parseCell(const char *begin, const char *end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    if (end - begin >= 2 && *begin == '"' && end[-1] == '"') {
        ++begin;
        --end;
    }
    // std::from_chars does not accept a leading plus sign, so it is skipped here.
    if (begin < end && *begin == '+')
        ++begin;
    if (begin == end)
        return 0.0;
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // Both tests are needed: "1.5x" parses as 1.5 without an error but stops before the end, and a
    // number out of range reports an error. Either way the cell reads as 0.
    if (result.ec != std::errc() || result.ptr != end)
        return 0.0;
    return value;
}

// Float values are stored as the double of their shortest decimal form, so that a float
// written to the table does not come out as 0.10000000149011612 in the file.
double floatToCell(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    if (result.ec != std::errc())
        return double(value);
    // Starts as the plain widened value, because std::from_chars leaves its target untouched on
    // failure. For 0.1f the buffer holds "0.1", which reads back as the double 0.1.
    double cell = double(value);
    std::from_chars(buffer, result.ptr, cell, std::chars_format::general);
    return cell;
}

double variantToCell(const QVariant &value)
{
    if (value.userType() == QMetaType::Float)
        return floatToCell(value.toFloat());
    bool ok = false;
    const double cell = value.toDouble(&ok);
    return ok ? cell : 0.0;
}

QByteArray quotedName(const QString &name)
{
    QByteArray text = name.toUtf8();
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    // Quotes inside a name are doubled, so a"b is written as "a""b", which parseHeader turns back.
    text.replace("\"", "\"\"");
    return '"' + text + '"';
}

// Reads the header line, which may hold quoted names; returns the offset just past it.
int parseHeader(const QByteArray &data, int pos, QStringList &names)
{
    const int size = data.size();
    QByteArray field;
    // Stays set after the closing quote until the field ends, so that blanks inside a quoted name
    // survive while unquoted names are trimmed. inQuotes covers only the stretch between the
    // quotes, where commas and line breaks belong to the name.
    bool quoted = false;
    bool inQuotes = false;
    for (; pos < size; ++pos) {
        const char c = data.at(pos);
        if (inQuotes) {
            if (c == '"' && pos + 1 < size && data.at(pos + 1) == '"') {
                field += '"';
                ++pos;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.trimmed().isEmpty()) {
            field.clear();
            inQuotes = quoted = true;
        } else if (c == ',') {
            names << QString::fromUtf8(quoted ? field : field.trimmed());
            field.clear();
            quoted = false;
        } else if (c == '\n') {
            ++pos;
            break;
        } else if (c != '\r') {
            field += c;
        }
    }
    // The last name has no comma after it and is added here, even when empty: "a," gives the names
    // "a" and "".
    names << QString::fromUtf8(quoted ? field : field.trimmed());
    return pos;
}

bool isBlankLine(const char *begin, const char *end)
{
    // A line holding only commas is not blank, so among the rows it counts as a row of zeros.
    while (begin < end && isBlank(*begin))
        ++begin;
    return begin == end;
}

// The offset of the first line that is not blank, after a byte order mark; -1 when there
// is none.
int headerStart(const QByteArray &data)
{
    // The mark is three bytes long; left in place it would become part of the first column's name.
    int pos = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < data.size()) {
        int end = data.indexOf('\n', pos);
        if (end < 0)
            end = data.size();
        if (!isBlankLine(data.constData() + pos, data.constData() + end))
            return pos;
        pos = end + 1;
    }
    return -1;
}

// UTF-16 or UTF-32 text, which would otherwise read as a table of zeros: a NUL in the header
// line (its ASCII letters) or their byte order marks.
bool isWideText(const QByteArray &data, const QByteArray &headerLine)
{
    // The FF FE test also covers little-endian UTF-32, whose mark begins with the same two bytes;
    // the big-endian UTF-32 mark begins with NUL bytes.
    return headerLine.contains('\0') || data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF");
}

// Whether the header line can start a table; says why not in one debug line.
bool isUsableHeader(const QByteArray &data, const QByteArray &headerLine, const QString &path)
{
    if (isWideText(data, headerLine)) {
        qDebug() << "NumericTableCSV: not a UTF-8 text table" << path;
        return false;
    }
    // Counting commas is enough for a limit: 9999 commas separate at most 10000 names and pass,
    // one more is refused before any row is built.
    if (headerLine.count(',') >= NumericTableCSV::maxColumns) {
        qDebug() << "NumericTableCSV: too many columns in" << path;
        return false;
    }
    return true;
}

qint64 modifiedMs(const QFileInfo &info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

} // namespace

NumericTableCSV::NumericTableCSV(QObject *parent) : QObject(parent) { }

bool NumericTableCSV::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.readAll();
    // readAll() also returns what it got before an error, so the error state must be checked or a
    // partly read file would replace the table.
    const bool readFailed = file.error() != QFileDevice::NoError;
    file.close();
    int pos = readFailed ? -1 : headerStart(data);
    if (pos >= 0) {
        const int headerEnd = data.indexOf('\n', pos);
        if (!isUsableHeader(data, data.mid(pos, headerEnd < 0 ? -1 : headerEnd - pos), path))
            pos = -1;
    }
    if (pos < 0) {
        // Only the save mutex is needed, as the table itself is untouched. An empty or missing
        // file has nothing to keep and is not marked; the path is stored absolute because saves
        // compare absolute paths.
        QMutexLocker saveLocker(&m_saveMutex);
        if (QFileInfo(path).size() > 0)
            m_unreadFile = QFileInfo(path).absoluteFilePath();
        return false;
    }

    QStringList names;
    pos = parseHeader(data, pos, names);
    const int columns = names.size();

    // Filled without holding a lock, so other threads can go on using the old table during a long
    // parse.
    QVector<QVector<double>> rows;
    const char *base = data.constData();
    const int size = data.size();
    while (pos < size) {
        int lineEnd = data.indexOf('\n', pos);
        if (lineEnd < 0)
            lineEnd = size;
        const char *begin = base + pos;
        const char *end = base + lineEnd;
        pos = lineEnd + 1;
        if (isBlankLine(begin, end))
            continue; // blank lines are not rows
        QVector<double> row(columns, 0.0);
        int column = 0;
        const char *cell = begin;
        // Reaching the end closes the last cell just as a comma does. With four columns, "1,,3"
        // gives 1, 0, 3, 0; with two columns the loop stops after the second cell.
        for (const char *c = begin; column < columns; ++c) {
            if (c == end || *c == ',') {
                row[column++] = parseCell(cell, c);
                cell = c + 1;
                if (c == end)
                    break;
            }
        }
        rows.append(row);
    }

    // Same lock order as in save(); the reverse order could deadlock with a save in another
    // thread.
    QMutexLocker saveLocker(&m_saveMutex);
    QWriteLocker locker(&m_lock);
    m_headers = names;
    m_rows = rows;
    rebuildIndexLocked();
    // The file just read may be spelt differently from what save() writes, for instance with
    // blanks or short rows, so the next saveAppendingRows() must rewrite it whole.
    m_saved.valid = false;
    m_unreadFile.clear();
    return true;
}

int NumericTableCSV::countRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // peek() leaves the read position alone. The first bytes are kept because the byte order mark
    // test needs the start of the file, not the header line.
    const QByteArray start = file.peek(4);
    bool header = false;
    int rows = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // An empty result with an error set is a failed read, not a blank line, and must not lead
        // to a count that is too low.
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            return -1;
        // The position equals the line's length only after the very first line, the one place
        // where a byte order mark can stand.
        if (!header && line.startsWith("\xEF\xBB\xBF") && file.pos() == line.size())
            line.remove(0, 3);
        if (line.endsWith('\n'))
            line.chop(1);
        if (isBlankLine(line.constData(), line.constData() + line.size()))
            continue;
        if (!header && !isUsableHeader(start, line, path))
            return -1;
        // The first line that is not blank is the header and is not counted: "a", "1", blank, "2"
        // gives 2 rows.
        if (header)
            ++rows;
        header = true;
    }
    return header ? rows : -1;
}

bool NumericTableCSV::save(const QString &path, bool writeHeader)
{
    QMutexLocker saveLocker(&m_saveMutex);
    QReadLocker locker(&m_lock);
    // Made absolute so that it can be compared with m_saved.path and m_unreadFile.
    const QString target = QFileInfo(path).absoluteFilePath();
    QByteArray text;
    if (writeHeader)
        text += headerTextLocked() + '\n';
    for (int row = 0; row < m_rows.size(); ++row)
        appendRowTextLocked(text, row);

    if (!moveUnreadAsideLocked(target)) {
        m_saved.valid = false;
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit(), so
    // a failed write leaves the old file as it was.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        qDebug() << "NumericTableCSV: cannot save" << target;
        m_saved.valid = false;
        return false;
    }
    // A file without its header is no base for appending, since saveAppendingRows() promises a
    // file with one.
    if (writeHeader)
        recordSaveLocked(target, m_rows.size());
    else
        m_saved.valid = false;
    return true;
}

bool NumericTableCSV::saveAppendingRows(const QString &path)
{
    {
        // This inner block lets go of both locks before save() below takes them again; m_saveMutex
        // is not recursive, so calling save() from inside would deadlock.
        QMutexLocker saveLocker(&m_saveMutex);
        QReadLocker locker(&m_lock);
        const QString target = QFileInfo(path).absoluteFilePath();
        const QFileInfo info(target);
        // Size and modification time show whether anything else wrote to the file. Changes to
        // saved rows or to the header have already cleared the valid flag, so a match means only
        // rows at the end can be missing.
        const bool unchanged = m_saved.valid && m_saved.path == target && info.exists() &&
            info.size() == m_saved.size && modifiedMs(info) == m_saved.modified &&
            m_saved.rows <= m_rows.size();
        if (unchanged) {
            if (m_saved.rows == m_rows.size())
                return true;
            QByteArray text;
            // With 100 rows saved and 103 in the table, rows 100 to 102 are appended.
            for (int row = m_saved.rows; row < m_rows.size(); ++row)
                appendRowTextLocked(text, row);
            QFile file(target);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append) &&
                file.write(text) == text.size() && file.flush()) {
                // Closed before recordSaveLocked() reads the size and time that the next call will
                // compare.
                file.close();
                return recordSaveLocked(target, m_rows.size());
            }
            // Leave no half-written line behind; the whole save below rewrites the file.
            file.resize(m_saved.size);
            m_saved.valid = false;
        }
    }
    return save(path, true);
}

void NumericTableCSV::setHeaders(const QStringList &headers)
{
    QWriteLocker locker(&m_lock);
    // Returning early for equal names keeps the saved state valid, so the next save can still
    // append.
    if (headers == m_headers)
        return;
    m_headers = headers;
    // Cells past the new header must not reappear if a column is added later.
    for (QVector<double> &cells : m_rows) {
        if (cells.size() > m_headers.size())
            cells.resize(m_headers.size());
    }
    rebuildIndexLocked();
    m_saved.valid = false;
}

QStringList NumericTableCSV::headers() const
{
    QReadLocker locker(&m_lock);
    return m_headers;
}

int NumericTableCSV::columnCount() const
{
    QReadLocker locker(&m_lock);
    return m_headers.size();
}

int NumericTableCSV::columnIndex(const QString &column) const
{
    QReadLocker locker(&m_lock);
    // When a name occurs twice this is its first position; the later column can be reached only by
    // index.
    return m_index.value(column, -1);
}

int NumericTableCSV::count() const
{
    QReadLocker locker(&m_lock);
    return m_rows.size();
}

bool NumericTableCSV::setValue(int row, const QString &column, const QVariant &value)
{
    // Converted before the lock is taken, which keeps the time other threads wait short.
    const double cell = variantToCell(value);
    QWriteLocker locker(&m_lock);
    // Checked before ensureColumnLocked(), so that a refused row does not leave a new column
    // behind.
    if (row < 0 || row > m_rows.size() + maxRowGap)
        return false;
    return setCellLocked(row, ensureColumnLocked(column), cell);
}

bool NumericTableCSV::setValue(int row, int column, const QVariant &value)
{
    const double cell = variantToCell(value);
    QWriteLocker locker(&m_lock);
    if (column < 0 || column >= m_headers.size())
        return false;
    return setCellLocked(row, column, cell);
}

QVariant NumericTableCSV::valueAt(const QString &column, int row) const
{
    QReadLocker locker(&m_lock);
    const int index = m_index.value(column, -1);
    if (index < 0 || row < 0 || row >= m_rows.size())
        return QVariant();
    return QVariant(cellLocked(row, index));
}

double NumericTableCSV::doubleValueAt(const QString &column, int row) const
{
    QReadLocker locker(&m_lock);
    // An unknown name becomes column -1, which cellLocked() reads as 0.
    return cellLocked(row, m_index.value(column, -1));
}

double NumericTableCSV::doubleValueAt(int column, int row) const
{
    QReadLocker locker(&m_lock);
    return cellLocked(row, column);
}

QList<double> NumericTableCSV::doubleValuesAt(const QString &column, int first, int last) const
{
    QReadLocker locker(&m_lock);
    const int index = m_index.value(column, -1);
    rangeLocked(first, last);
    QList<double> values;
    // Happens for an empty table, where the range becomes 0 to -1, and for a first row past the
    // end.
    if (last < first)
        return values;
    values.reserve(last - first + 1);
    for (int row = first; row <= last; ++row)
        values.append(cellLocked(row, index));
    return values;
}

QList<QVariant> NumericTableCSV::valuesAt(const QString &column, int first, int last) const
{
    QReadLocker locker(&m_lock);
    const int index = m_index.value(column, -1);
    rangeLocked(first, last);
    QList<QVariant> values;
    if (last < first)
        return values;
    values.reserve(last - first + 1);
    for (int row = first; row <= last; ++row)
        values.append(QVariant(cellLocked(row, index)));
    return values;
}

QByteArray NumericTableCSV::headerText() const
{
    QReadLocker locker(&m_lock);
    return headerTextLocked();
}

QByteArray NumericTableCSV::rowText(int row) const
{
    QReadLocker locker(&m_lock);
    return rowTextLocked(row);
}

QByteArray NumericTableCSV::numberText(double value)
{
    char buffer[64];
    std::to_chars_result result;
    // The checks for finite and small values also protect the cast, which is undefined for a
    // double outside the range of long long. So 3.0 becomes "3", while 0.1 and 1e300 take the
    // other branch.
    if (std::isfinite(value) && value == std::trunc(value) &&
        std::fabs(value) < kLargestExactInteger)
        result = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<long long>(value));
    else
        result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    if (result.ec != std::errc())
        return QByteArray("0");
    return QByteArray(buffer, int(result.ptr - buffer));
}

int NumericTableCSV::ensureColumnLocked(const QString &column)
{
    const int index = m_index.value(column, -1);
    if (index >= 0)
        return index;
    // Existing rows are not lengthened; their cells in the new column read as 0 until
    // setCellLocked() writes one.
    m_headers.append(column);
    m_index.insert(column, m_headers.size() - 1);
    // The header line and each row's text change with a new column, so the file can no longer be
    // extended by appending.
    m_saved.valid = false;
    return m_headers.size() - 1;
}

bool NumericTableCSV::setCellLocked(int row, int column, double value)
{
    // The gap limit keeps a stray row number from allocating a huge table: with 10 rows, row
    // 100010 is the last one accepted.
    if (row < 0 || row > m_rows.size() + maxRowGap || column < 0)
        return false;
    // Growing leaves the saved state valid, because new rows lie past those in the file; changing
    // a row the file already holds forces a whole save.
    if (row >= m_rows.size())
        m_rows.resize(row + 1);
    else if (row < m_saved.rows)
        m_saved.valid = false;
    QVector<double> &cells = m_rows[row];
    // Rows get their cells only when written, and then at full header width, which saves resizing
    // again for the next column.
    if (column >= cells.size())
        cells.resize(m_headers.size());
    cells[column] = value;
    return true;
}

double NumericTableCSV::cellLocked(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_headers.size())
        return 0.0;
    const QVector<double> &cells = m_rows.at(row);
    return column < cells.size() ? cells.at(column) : 0.0;
}

QByteArray NumericTableCSV::headerTextLocked() const
{
    QByteArray text;
    for (int column = 0; column < m_headers.size(); ++column) {
        if (column > 0)
            text += ',';
        text += quotedName(m_headers.at(column));
    }
    return text;
}

QByteArray NumericTableCSV::rowTextLocked(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return QByteArray();
    QByteArray text;
    appendRowTextLocked(text, row);
    // Drops the line break, so the text stays the same as in a saved file without a second
    // formatting routine.
    text.chop(1);
    return text;
}

void NumericTableCSV::appendRowTextLocked(QByteArray &out, int row) const
{
    const QVector<double> &cells = m_rows.at(row);
    const int columns = m_headers.size();
    for (int column = 0; column < columns; ++column) {
        if (column > 0)
            out += ',';
        // Short rows are filled up to the header's width: with three columns, a row holding only 5
        // is written as "5,0,0".
        out += column < cells.size() ? numberText(cells.at(column)) : QByteArray("0");
    }
    out += '\n';
}

void NumericTableCSV::rangeLocked(int &first, int &last) const
{
    if (first < 0)
        first = 0;
    // With 10 rows, a range of -3 to 50 becomes 0 to 9. Any negative last, not just -1, means the
    // last row.
    if (last < 0 || last >= m_rows.size())
        last = m_rows.size() - 1;
}

void NumericTableCSV::rebuildIndexLocked()
{
    m_index.clear();
    for (int column = 0; column < m_headers.size(); ++column) {
        // insert() would replace an earlier entry, so the check is what makes the first of two
        // equal names win.
        if (!m_index.contains(m_headers.at(column)))
            m_index.insert(m_headers.at(column), column);
    }
}

bool NumericTableCSV::recordSaveLocked(const QString &path, int rows)
{
    const QFileInfo info(path);
    m_saved.path = path;
    m_saved.size = info.size();
    m_saved.modified = modifiedMs(info);
    m_saved.rows = rows;
    m_saved.valid = info.exists();
    return true;
}

// The file that failed to load may hold data that this table does not; it goes aside before
// anything is written over it.
bool NumericTableCSV::moveUnreadAsideLocked(const QString &path)
{
    if (m_unreadFile != path)
        return true;
    // The marked file has gone in the meantime, so there is nothing left to keep and the mark is
    // dropped.
    if (!QFileInfo::exists(path)) {
        m_unreadFile.clear();
        return true;
    }
    QString aside = path + QStringLiteral(".bad");
    // Tries ".bad", then ".1.bad" up to ".999.bad", so files kept earlier are not overwritten.
    for (int i = 1; QFileInfo::exists(aside) && i < 1000; ++i)
        aside = path + QStringLiteral(".%1.bad").arg(i);
    // On failure the mark stays set, so a later save to this path tries the move again instead of
    // writing over the file.
    if (QFileInfo::exists(aside) || !QFile::rename(path, aside)) {
        qDebug() << "NumericTableCSV: cannot move the unreadable file aside" << path;
        return false;
    }
    qDebug() << "NumericTableCSV: kept the unreadable file as" << aside;
    m_unreadFile.clear();
    return true;
}
