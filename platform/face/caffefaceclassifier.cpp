#include "caffefaceclassifier.h"

#include <QDebug>
#include <QFileInfo>

#include <opencv2/core/persistence.hpp>
#include <opencv2/face.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>

namespace {

template<typename T>
void readValue(const cv::FileStorage &fs, const char *key, T &value)
{
    const cv::FileNode node = fs[key];
    if (!node.empty() && (node.isInt() || node.isReal()))
        value = T(double(node));
}

bool openModelFile(const QString &path, cv::FileStorage &fs)
{
    try {
        if (QFileInfo(path).isFile() &&
            fs.open(path.toLocal8Bit().toStdString(), cv::FileStorage::READ))
            return true;
    } catch (const cv::Exception &e) {
        qDebug() << "CaffeFaceClassifier: cannot read" << path << e.what();
        return false;
    }
    qDebug() << "CaffeFaceClassifier: cannot read" << path;
    return false;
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
    : QObject(parent), m_maxFaces(std::max(1, maxFaces)), m_channels(channels == 3 ? 3 : 1),
      m_minFaceSide(std::max(1, minFaceSide))
{
    m_modelLoaded = loadModel(paramsFile, normFile, scoreModelFile);
    for (const QString &extra : { meanFile, labelFile }) {
        if (!extra.isEmpty() && !QFileInfo(extra).isFile()) {
            qDebug() << "CaffeFaceClassifier: missing file" << extra;
            m_modelLoaded = false;
        }
    }
    // The HOG window is the whole face: its side must hold whole blocks at a cell stride.
    const int cell = m_params.hogCell, block = m_params.hogBlock;
    if (faceSide >= block && (faceSide - block) % cell == 0)
        m_faceSide = faceSide;
    else
        qDebug() << "CaffeFaceClassifier: face side" << faceSide << "unusable, using" << m_faceSide;
    addNewDatabase();
}

CaffeFaceClassifier::~CaffeFaceClassifier() = default;

bool CaffeFaceClassifier::loadModel(const QString &params, const QString &norm,
                                    const QString &scoreModel)
{
    Params p;
    bool ok = true;
    cv::FileStorage fs;
    if (openModelFile(params, fs)) {
        readValue(fs, "lbpRadius", p.lbpRadius);
        readValue(fs, "lbpNeighbours", p.lbpNeighbours);
        readValue(fs, "lbpGrid", p.lbpGrid);
        readValue(fs, "lbpWeight", p.lbpWeight);
        readValue(fs, "hogCell", p.hogCell);
        readValue(fs, "hogBlock", p.hogBlock);
        readValue(fs, "hogBins", p.hogBins);
        readValue(fs, "hogWeight", p.hogWeight);
    } else {
        ok = false;
    }
    if (openModelFile(norm, fs)) {
        readValue(fs, "cropFraction", p.cropFraction);
        readValue(fs, "claheClip", p.claheClip);
        readValue(fs, "claheTiles", p.claheTiles);
    } else {
        ok = false;
    }
    if (openModelFile(scoreModel, fs)) {
        readValue(fs, "distanceCentre", p.distanceCentre);
        readValue(fs, "distanceScale", p.distanceScale);
        readValue(fs, "ratioCentre", p.ratioCentre);
        readValue(fs, "ratioScale", p.ratioScale);
    } else {
        ok = false;
    }
    // Values a hand-edited file could break the descriptor with fall back to the built-in ones.
    const Params def;
    if (p.lbpRadius < 1 || p.lbpRadius > 8 || p.lbpNeighbours < 1 || p.lbpNeighbours > 16 ||
        p.lbpGrid < 1 || p.lbpGrid > 32 || p.hogCell < 2 || p.hogBlock < p.hogCell ||
        p.hogBlock % p.hogCell != 0 || p.hogBins < 2 || p.hogBins > 36 ||
        !(p.cropFraction > 0.1 && p.cropFraction <= 1.0) || p.claheTiles < 1 ||
        !(p.claheClip > 0) || !(p.distanceScale > 0) || !(p.ratioScale > 0)) {
        qDebug() << "CaffeFaceClassifier: model values out of range, using the built-in ones";
        p = def;
        ok = false;
    }
    m_params = p;
    return ok;
}

int CaffeFaceClassifier::addNewDatabase()
{
    m_databases.emplace_back();
    return int(m_databases.size()) - 1;
}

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

cv::Mat CaffeFaceClassifier::normalise(const cv::Mat &face) const
{
    if (face.empty() || face.cols < m_minFaceSide || face.rows < m_minFaceSide)
        return cv::Mat();
    cv::Mat source = face;
    if (source.depth() != CV_8U) {
        double low = 0, high = 0;
        cv::minMaxLoc(source.reshape(1), &low, &high);
        const double scale = high > low ? 255.0 / (high - low) : 1.0;
        source.convertTo(source, CV_8U, scale, -low * scale);
    }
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
    // The middle square of the image, then the part of it the model keeps.
    const int side = std::min(grey.cols, grey.rows);
    const int kept = std::max(1, int(side * m_params.cropFraction));
    const cv::Rect crop((grey.cols - kept) / 2, (grey.rows - kept) / 2, kept, kept);
    cv::Mat out;
    cv::resize(grey(crop), out, cv::Size(m_faceSide, m_faceSide), 0, 0, cv::INTER_AREA);
    cv::Ptr<cv::CLAHE> clahe =
        cv::createCLAHE(m_params.claheClip, cv::Size(m_params.claheTiles, m_params.claheTiles));
    clahe->apply(out, out);
    return out;
}

cv::Mat CaffeFaceClassifier::describe(const cv::Mat &face) const
{
    try {
        const cv::Mat grey = normalise(face);
        if (grey.empty())
            return cv::Mat();
        const Params &p = m_params;

        // OpenCV's LBPH computes its spatial histograms when trained; one face, one histogram.
        cv::Ptr<cv::face::LBPHFaceRecognizer> lbph = cv::face::LBPHFaceRecognizer::create(
            p.lbpRadius, p.lbpNeighbours, p.lbpGrid, p.lbpGrid);
        lbph->train(std::vector<cv::Mat> { grey }, std::vector<int> { 0 });
        const std::vector<cv::Mat> histograms = lbph->getHistograms();
        if (histograms.empty())
            return cv::Mat();
        cv::Mat lbp = histograms.front().reshape(1, 1).clone();
        lbp.convertTo(lbp, CV_32F);
        // Square roots make the cosine a Hellinger similarity, which suits histograms.
        cv::sqrt(cv::max(lbp, 0), lbp);
        cv::normalize(lbp, lbp);

        cv::HOGDescriptor hog(cv::Size(m_faceSide, m_faceSide), cv::Size(p.hogBlock, p.hogBlock),
                              cv::Size(p.hogCell, p.hogCell), cv::Size(p.hogCell, p.hogCell),
                              p.hogBins);
        std::vector<float> values;
        hog.compute(grey, values);
        if (values.empty())
            return cv::Mat();
        cv::Mat hogRow = cv::Mat(values, true).reshape(1, 1);
        cv::sqrt(cv::max(hogRow, 0), hogRow);
        hogRow -= cv::mean(hogRow)[0];
        cv::normalize(hogRow, hogRow);

        cv::Mat descriptor;
        cv::hconcat(lbp * p.lbpWeight, hogRow * p.hogWeight, descriptor);
        cv::normalize(descriptor, descriptor);
        return descriptor;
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
    return 1.0 - da.dot(db);
}

int CaffeFaceClassifier::score(double distance, double ratio) const
{
    const Params &p = m_params;
    const double value = 100.0 * sigmoid((p.distanceCentre - distance) / p.distanceScale) *
        sigmoid((p.ratioCentre - ratio) / p.ratioScale);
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

    QMap<int, double> nearest;
    for (const Entry &entry : m_databases[size_t(database)]) {
        const double d = 1.0 - probe.dot(entry.descriptor);
        auto it = nearest.find(entry.person);
        if (it == nearest.end())
            nearest.insert(entry.person, d);
        else
            it.value() = std::min(it.value(), d);
    }
    for (auto it = nearest.cbegin(); it != nearest.cend(); ++it) {
        double other = -1.0;
        for (auto jt = nearest.cbegin(); jt != nearest.cend(); ++jt) {
            if (jt.key() != it.key() && (other < 0 || jt.value() < other))
                other = jt.value();
        }
        // With no other person the ratio says nothing; two exact matches tie at 1.
        double ratio = 0.0;
        if (other >= 0)
            ratio = other > 1e-9 ? it.value() / other : (it.value() > 1e-9 ? 1e9 : 1.0);
        scores.insert(it.key(), score(it.value(), ratio));
    }
    return scores;
}
