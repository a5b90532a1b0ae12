/*
 * Turns a TensorFlow.js weights manifest into named float tensors. load() joins the files of one
 * group in their listed order into a single buffer, then walks the group's tensor entries and cuts
 * the buffer up back to back. An entry is checked by parseEntry() before its size is used, and
 * decode() expands the stored numbers to floats. The manifest holds no offsets, so the order of
 * files and entries alone decides which bytes belong to which tensor.
 */
#include "netweights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <limits>

namespace {

// A manifest or weight file larger than this is not one of ours.
constexpr qint64 maxFileSize = 256 * 1024 * 1024;

// One manifest entry after checking. count is the product of the shape's dimensions, and a
// quantised value q stands for q * scale + minimum.
struct TensorEntry
{
    QString name;
    std::vector<int> shape;
    QString type; // storage type: float32, uint8 or uint16
    double scale = 1.0;
    double minimum = 0.0;
    qint64 count = 0;
};

bool readFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        return false;
    bytes = file.readAll();
    return true;
}

int bytesPer(const QString &type)
{
    if (type == QLatin1String("float32"))
        return 4;
    if (type == QLatin1String("uint16"))
        return 2;
    if (type == QLatin1String("uint8"))
        return 1;
    return 0;
}

// Fills entry and returns false for anything load() could not size or decode. An empty shape
// leaves count at 1, a single value.
bool parseEntry(const QJsonObject &object, TensorEntry &entry)
{
    entry.name = object.value(QLatin1String("name")).toString();
    if (entry.name.isEmpty() || object.value(QLatin1String("dtype")).toString() != "float32")
        return false;
    const QJsonArray shape = object.value(QLatin1String("shape")).toArray();
    entry.count = 1;
    for (const QJsonValue &dim : shape) {
        const int d = dim.toInt(-1);
        // Dividing before multiplying keeps count within int, which decode() needs for the matrix
        // width. With count 65536 and d 32768 the limit is 65535, so the entry is refused before
        // the product reaches 2^31. A dimension that is no integer reads as -1 and is refused too.
        if (d < 1 || entry.count > std::numeric_limits<int>::max() / d)
            return false;
        entry.shape.push_back(d);
        entry.count *= d;
    }
    entry.type = QStringLiteral("float32");
    const QJsonObject quantization = object.value(QLatin1String("quantization")).toObject();
    if (!quantization.isEmpty()) {
        entry.type = quantization.value(QLatin1String("dtype")).toString();
        entry.scale = quantization.value(QLatin1String("scale")).toDouble(0.0);
        entry.minimum = quantization.value(QLatin1String("min")).toDouble(0.0);
        // A missing scale reads as 0 and is refused here, as it would flatten the tensor to one
        // value. Quantised float32 is refused because decode() copies floats without applying
        // scale and minimum.
        if (entry.type == QLatin1String("float32") || !(entry.scale > 0))
            return false;
    }
    // An unknown type has 0 bytes per value and is refused, so decode() can take whatever is
    // neither float32 nor uint8 to be uint16.
    return bytesPer(entry.type) > 0;
}

// The caller must have checked that data holds count values of the entry's type. For example, a
// uint8 value of 128 with scale 0.5 and minimum -10 becomes 54.
cv::Mat decode(const TensorEntry &entry, const char *data)
{
    cv::Mat values(1, int(entry.count), CV_32F);
    float *out = values.ptr<float>();
    if (entry.type == QLatin1String("float32")) {
        std::memcpy(out, data, size_t(entry.count) * 4);
        return values;
    }
    for (qint64 i = 0; i < entry.count; ++i) {
        double q = 0;
        if (entry.type == QLatin1String("uint8")) {
            q = static_cast<unsigned char>(data[i]);
        } else {
            // Copied byte by byte because a uint16 tensor after a uint8 one may start at an odd
            // address.
            quint16 v = 0;
            std::memcpy(&v, data + 2 * i, 2); // little-endian, as the format stores it
            q = v;
        }
        out[i] = float(q * entry.scale + entry.minimum);
    }
    return values;
}

} // namespace

// Tensors are stored while load() is still running, so those of earlier entries have to be dropped
// here.
bool NetWeights::fail(const QString &error)
{
    m_tensors.clear();
    m_error = error;
    return false;
}

bool NetWeights::load(const QString &manifestPath)
{
    m_tensors.clear();
    m_error.clear();
    QByteArray text;
    if (!readFile(manifestPath, text))
        return fail(QStringLiteral("cannot read ") + manifestPath);
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return fail(QStringLiteral("malformed manifest ") + manifestPath);

    const QDir folder = QFileInfo(manifestPath).absoluteDir();
    for (const QJsonValue &groupValue : document.array()) {
        const QJsonObject group = groupValue.toObject();
        // The buffer starts afresh for a group and is filled before any tensor is cut, so a tensor
        // may begin in one file and end in the next.
        QByteArray data;
        for (const QJsonValue &path : group.value(QLatin1String("paths")).toArray()) {
            const QString name = path.toString();
            QByteArray part;
            // Only files beside the manifest: a path must not lead elsewhere.
            if (name.isEmpty() || name.contains('/') || name.contains('\\') ||
                !readFile(folder.filePath(name), part))
                return fail(QStringLiteral("cannot read weights ") + name);
            data += part;
        }
        qint64 offset = 0;
        for (const QJsonValue &entryValue : group.value(QLatin1String("weights")).toArray()) {
            TensorEntry entry;
            if (!parseEntry(entryValue.toObject(), entry))
                return fail(QStringLiteral("malformed tensor entry in ") + manifestPath);
            const qint64 size = entry.count * bytesPer(entry.type);
            // Must come before decode(), which reads size bytes without a check of its own.
            if (offset + size > data.size())
                return fail(QStringLiteral("weights too short for ") + entry.name);
            // A name that occurs again replaces the earlier tensor.
            m_tensors.insert(entry.name,
                             Tensor { entry.shape, decode(entry, data.constData() + offset) });
            offset += size;
        }
        // Bytes left over mean that manifest and files do not belong together, even though the
        // tensors could be cut.
        if (offset != data.size())
            return fail(QStringLiteral("weights longer than the manifest says in ") + manifestPath);
    }
    // An empty list, or groups without weights, gets through the loop without an error.
    if (m_tensors.isEmpty())
        return fail(QStringLiteral("no tensors in ") + manifestPath);
    return true;
}

// The matrix shares its values with the stored tensor, so writing into it would change the
// weights.
cv::Mat NetWeights::tensor(const QString &name) const
{
    return m_tensors.value(name).values;
}

std::vector<int> NetWeights::shape(const QString &name) const
{
    return m_tensors.value(name).shape;
}
