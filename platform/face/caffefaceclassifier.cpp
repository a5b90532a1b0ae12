/*
 * Describes aligned faces with the recognition network and compares the descriptors by Euclidean
 * distance. The constructor loads the network, chip geometry and score model, then adds a first
 * database, so index 0 is usable at once. Filing a face, comparing one and measuring a distance
 * all go through describe(), which answers every failure with an empty matrix that its callers
 * test for. A comparison averages the stored descriptors per person and turns the probe's distance
 * to each average into a percentage.
 */
#include "caffefaceclassifier.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <opencv2/core/persistence.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Leaves the value untouched when the key is absent or not a number, so the caller's built-in
// default stays in force.
template<typename T>
void readValue(const cv::FileStorage &fs, const char *key, T &value)
{
    const cv::FileNode node = fs[key];
    if (!node.empty() && (node.isInt() || node.isReal()))
        value = T(double(node));
}

// The file check comes first, so a missing path never reaches OpenCV; a parse error, which OpenCV
// reports by throwing, also ends as false.
bool openQuietly(const QString &path, cv::FileStorage &fs)
{
    try {
        return QFileInfo(path).isFile() &&
            fs.open(path.toLocal8Bit().toStdString(), cv::FileStorage::READ);
    } catch (const cv::Exception &) {
        return false;
    }
}

bool openModelFile(const QString &path, cv::FileStorage &fs)
{
    if (openQuietly(path, fs))
        return true;
    qDebug() << "CaffeFaceClassifier: cannot read" << path;
    return false;
}

// The network's weights manifest named by the parameters file (a plain name beside it); empty
// when there is none. Silent: the caller logs the one line that identification is off.
QString networkManifest(const QString &params)
{
    cv::FileStorage fs;
    if (!openQuietly(params, fs))
        return QString();
    const cv::FileNode node = fs["network"];
    const QString name = node.isString() ? QString::fromStdString(std::string(node)) : QString();
    // A name containing a path separator counts as no name, which switches identification off.
    if (name.isEmpty() || name.contains('/') || name.contains('\\'))
        return QString();
    return QFileInfo(params).absoluteDir().filePath(name);
}

double sigmoid(double x)
{
    return 1.0 / (1.0 + std::exp(-x));
}

} // namespace

CaffeFaceClassifier::CaffeFaceClassifier(const QString &paramsFile, const QString &normFile,
                                         const QString &scoreModelFile, const QString &meanFile,
                                         int faceSide, int maxFaces, const QString &labelFile,
                                         int channels, int minFaceSide, QObject *parent)
    : QObject(parent), m_net(std::make_unique<RecognitionNet>()), m_maxFaces(std::max(1, maxFaces)),
      m_minFaceSide(std::max(1, minFaceSide))
{
    Q_UNUSED(channels)
    m_modelLoaded = loadModel(paramsFile, normFile, scoreModelFile);
    // These files are checked for existence and never read. A missing one clears the loaded flag,
    // yet faces can still be described, since describe() asks the network and not this flag.
    for (const QString &extra : { meanFile, labelFile }) {
        if (!extra.isEmpty() && !QFileInfo(extra).isFile()) {
            qDebug() << "CaffeFaceClassifier: missing file" << extra;
            m_modelLoaded = false;
        }
    }
    // With a minimum of 19, a face side of 10 is rejected and the member's default of 160 stays.
    if (faceSide >= m_minFaceSide)
        m_faceSide = faceSide;
    else
        qDebug() << "CaffeFaceClassifier: face side" << faceSide << "unusable, using" << m_faceSide;
    addNewDatabase();
}

CaffeFaceClassifier::~CaffeFaceClassifier() = default;

// Works on local copies and assigns the members at the end, so the early return without a network
// leaves the built-in geometry and score model in place.
bool CaffeFaceClassifier::loadModel(const QString &params, const QString &norm,
                                    const QString &scoreModel)
{
    const QString manifest = networkManifest(params);
    if (manifest.isEmpty() || !m_net->load(manifest)) {
        qDebug() << "CaffeFaceClassifier: no face recognition network, identification off:"
                 << (manifest.isEmpty() ? params : m_net->error());
        return false;
    }
    bool ok = true;
    FaceChipGeometry g;
    cv::FileStorage fs;
    if (openModelFile(norm, fs)) {
        readValue(fs, "alignedEyeDistance", g.alignedEyeDistance);
        readValue(fs, "alignedEyeHeight", g.alignedEyeHeight);
        readValue(fs, "alignedEyeMiddle", g.alignedEyeMiddle);
        readValue(fs, "chipEyeDistance", g.chipEyeDistance);
        readValue(fs, "chipEyeHeight", g.chipEyeHeight);
        readValue(fs, "chipEyeMiddle", g.chipEyeMiddle);
    } else {
        ok = false;
    }
    ScoreModel score;
    if (openModelFile(scoreModel, fs)) {
        readValue(fs, "distanceCentre", score.distanceCentre);
        readValue(fs, "distanceScale", score.distanceScale);
    } else {
        ok = false;
    }
    // Values a hand-edited file could break the mapping or the scores with fall back to the
    // built-in ones.
    auto fraction = [](double v) {
        return v > 0.05 && v < 0.95;
    };
    // NaN fails these comparisons too and is rejected. One bad value discards the values of both
    // files, because geometry and score model are reset together.
    if (!fraction(g.alignedEyeDistance) || !fraction(g.alignedEyeHeight) ||
        !fraction(g.alignedEyeMiddle) || !fraction(g.chipEyeDistance) ||
        !fraction(g.chipEyeHeight) || !fraction(g.chipEyeMiddle) || !(score.distanceScale > 0) ||
        !(score.distanceCentre > 0)) {
        qDebug() << "CaffeFaceClassifier: model values out of range, using the built-in ones";
        g = FaceChipGeometry();
        score = ScoreModel();
        ok = false;
    }
    m_geometry = g;
    m_score = score;
    return ok;
}

int CaffeFaceClassifier::addNewDatabase()
{
    m_databases.emplace_back();
    return int(m_databases.size()) - 1;
}

// Not even the first database remains afterwards: addNewDatabase() must run before faces can be
// filed again, and its indices restart at 0.
void CaffeFaceClassifier::resetAll()
{
    m_databases.clear();
}

int CaffeFaceClassifier::faceCount(int database) const
{
    if (database < 0 || database >= databaseCount())
        return 0;
    return int(m_databases[size_t(database)].size());
}

cv::Mat CaffeFaceClassifier::describe(const cv::Mat &face) const
{
    if (!m_net->isLoaded() || face.empty() || face.cols < m_minFaceSide ||
        face.rows < m_minFaceSide)
        return cv::Mat();
    try {
        cv::Mat source = face;
        if (source.depth() != CV_8U) {
            double low = 0, high = 0;
            // Other depths are stretched so that the lowest value becomes 0 and the highest 255:
            // for 0.2 to 0.7 the scale is 510 and the shift -102. The reshape to one channel gives
            // all channels the same stretch, which keeps their balance. A flat image has no range
            // to divide by, so it takes scale 1.
            cv::minMaxLoc(source.reshape(1), &low, &high);
            const double scale = high > low ? 255.0 / (high - low) : 1.0;
            source.convertTo(source, CV_8U, scale, -low * scale);
        }
        // Grey, as the database stores its faces; the network then sees the grey face in all
        // three channels, however the face came in.
        cv::Mat grey;
        switch (source.channels()) {
        case 1:
            grey = source;
            break;
        case 3:
            cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);
            break;
        case 4:
            cv::cvtColor(source, grey, cv::COLOR_BGRA2GRAY);
            break;
        default:
            return cv::Mat();
        }
        // The grey matrix may share the caller's pixels, but a resize to a different size
        // allocates a new buffer, so the caller's image is not altered. A face that is not square
        // is stretched to a square.
        if (grey.cols != m_faceSide || grey.rows != m_faceSide)
            cv::resize(grey, grey, cv::Size(m_faceSide, m_faceSide), 0, 0, cv::INTER_AREA);
        return m_net->run(RecognitionNet::chipFromAligned(grey, m_geometry));
    } catch (const cv::Exception &e) {
        qDebug() << "CaffeFaceClassifier: descriptor failed" << e.what();
        return cv::Mat();
    }
}

bool CaffeFaceClassifier::setImageToBase(const cv::Mat &face, int person, int database)
{
    if (person < 0 || database < 0 || database >= databaseCount())
        return false;
    std::vector<Entry> &entries = m_databases[size_t(database)];
    // The cheap checks come before describe(), so a full database costs no network run.
    if (int(entries.size()) >= m_maxFaces)
        return false;
    cv::Mat descriptor = describe(face);
    if (descriptor.empty())
        return false;
    entries.push_back(Entry { person, descriptor });
    return true;
}

double CaffeFaceClassifier::distance(const cv::Mat &a, const cv::Mat &b) const
{
    const cv::Mat da = describe(a), db = describe(b);
    if (da.empty() || db.empty())
        return -1.0;
    return cv::norm(da, db, cv::NORM_L2);
}

// The score falls as the distance grows, along a logistic curve that gives 50 at the centre. With
// the built-in centre 0.5 and scale 0.04, a distance of 0.42 lies two scales below the centre and
// scores 88, while 0.58 scores 12.
int CaffeFaceClassifier::score(double distance) const
{
    const double value =
        100.0 * sigmoid((m_score.distanceCentre - distance) / m_score.distanceScale);
    return std::clamp(int(std::lround(value)), 0, 100);
}

QMap<int, int> CaffeFaceClassifier::compareToDatabase2(const cv::Mat &face, int database) const
{
    QMap<int, int> scores;
    if (database < 0 || database >= databaseCount() || m_databases[size_t(database)].empty())
        return scores;
    const cv::Mat probe = describe(face);
    if (probe.empty())
        return scores;
    // Each person is the mean of their faces' descriptors: a few photos of one person average
    // out pose and light, which tells them from strangers better than their nearest photo.
    QMap<int, cv::Mat> sums;
    QMap<int, int> counts;
    for (const Entry &entry : m_databases[size_t(database)]) {
        cv::Mat &sum = sums[entry.person];
        if (sum.empty())
            sum = cv::Mat::zeros(entry.descriptor.size(), CV_32F);
        sum += entry.descriptor;
        ++counts[entry.person];
    }
    // Every person in the database gets a score, however poor the match; there is no threshold
    // here, and the scores are independent, so they need not add up to 100.
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const cv::Mat mean = it.value() / double(counts.value(it.key()));
        scores.insert(it.key(), score(cv::norm(probe, mean, cv::NORM_L2)));
    }
    return scores;
}
