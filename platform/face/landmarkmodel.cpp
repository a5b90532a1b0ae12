#include "landmarkmodel.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/serialize.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

const char modelFileName[] = "shape_predictor_68_face_landmarks.dat";
constexpr unsigned long modelPoints = 68;
// Leaves fetched ahead of the one being added; enough to keep several memory reads in flight.
constexpr size_t prefetchDistance = 6;

QMutex &modelMutex()
{
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<const LandmarkModel> &modelSlot()
{
    static std::shared_ptr<const LandmarkModel> model;
    return model;
}

std::atomic<int> &loads()
{
    static std::atomic<int> count { 0 };
    return count;
}

// A cascade's leaves are some 9 MB of which a fit reads one leaf per tree, scattered: on 4 KB
// pages nearly every leaf also costs a walk of the page tables. On 2 MB pages, where the kernel
// grants them on request, the few dozen pages of the model stay in the address cache. Smaller
// blocks come from the ordinary allocator.
constexpr size_t largePage = size_t(2) << 20;

template<typename T>
struct LargePageAllocator
{
    using value_type = T;

    LargePageAllocator() = default;
    template<typename U>
    LargePageAllocator(const LargePageAllocator<U> &)
    { }

    T *allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < largePage)
            return std::allocator<T>().allocate(n);
        const size_t rounded = (bytes + largePage - 1) / largePage * largePage;
        void *block = std::aligned_alloc(largePage, rounded);
        if (!block)
            throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
        madvise(block, rounded, MADV_HUGEPAGE);
#endif
        return static_cast<T *>(block);
    }

    void deallocate(T *block, size_t n)
    {
        if (n * sizeof(T) < largePage)
            std::allocator<T>().deallocate(block, n);
        else
            std::free(block);
    }
};

template<typename T, typename U>
bool operator==(const LargePageAllocator<T> &, const LargePageAllocator<U> &)
{
    return true;
}

template<typename T, typename U>
bool operator!=(const LargePageAllocator<T> &, const LargePageAllocator<U> &)
{
    return false;
}

// A split compares two of the cascade's sampled pixels; the model samples a few hundred, so
// 16-bit indexes halve the bytes read per tree.
struct Split
{
    std::uint16_t first;
    std::uint16_t second;
    float threshold;
};

// One level of the cascade: where it samples the image, and its trees, each stored as its
// splits in breadth-first order and its leaves one after the other.
struct Cascade
{
    std::vector<unsigned long> anchors;
    std::vector<dlib::vector<float, 2>> deltas;
    std::vector<Split> splits;
    std::vector<float, LargePageAllocator<float>> leaves;
    std::vector<std::uint32_t> firstSplit; // per tree, and one past the last tree
    std::vector<std::uint32_t> firstLeaf; // per tree, in leaves (not floats)

    size_t treeCount() const { return firstLeaf.size(); }
    bool append(const dlib::impl::regression_tree &tree, long shapeSize);
    bool check(unsigned long points) const;
    void chooseLeaves(const std::vector<float> &features, long shapeSize,
                      std::vector<const float *> *chosen) const;
};

bool Cascade::append(const dlib::impl::regression_tree &tree, long shapeSize)
{
    // Only full trees are walked the way dlib walks them.
    if (tree.leaf_values.size() != tree.splits.size() + 1)
        return false;
    if (firstSplit.empty())
        firstSplit.push_back(0);
    firstLeaf.push_back(std::uint32_t(leaves.size() / size_t(shapeSize)));
    for (const auto &split : tree.splits) {
        if (split.idx1 > std::numeric_limits<std::uint16_t>::max() ||
            split.idx2 > std::numeric_limits<std::uint16_t>::max())
            return false;
        splits.push_back({ std::uint16_t(split.idx1), std::uint16_t(split.idx2), split.thresh });
    }
    firstSplit.push_back(std::uint32_t(splits.size()));
    for (const auto &leaf : tree.leaf_values) {
        if (leaf.size() != shapeSize)
            return false;
        leaves.insert(leaves.end(), leaf.begin(), leaf.end());
    }
    return true;
}

bool Cascade::check(unsigned long points) const
{
    if (anchors.size() != deltas.size())
        return false;
    for (unsigned long anchor : anchors) {
        if (anchor >= points)
            return false;
    }
    for (const Split &split : splits) {
        if (split.first >= deltas.size() || split.second >= deltas.size())
            return false;
    }
    return true;
}

void Cascade::chooseLeaves(const std::vector<float> &features, long shapeSize,
                           std::vector<const float *> *chosen) const
{
    chosen->clear();
    for (size_t t = 0; t < treeCount(); ++t) {
        const Split *tree = splits.data() + firstSplit[t];
        const std::uint32_t count = firstSplit[t + 1] - firstSplit[t];
        std::uint32_t i = 0;
        while (i < count) {
            const Split &split = tree[i];
            i = features[split.first] - features[split.second] > split.threshold ? 2 * i + 1
                                                                                 : 2 * i + 2;
        }
        chosen->push_back(leaves.data() + size_t(firstLeaf[t] + i - count) * size_t(shapeSize));
    }
}

// Adds the leaves in tree order, as dlib does, so every sum rounds the same way; the leaves
// are all known before the first is added, so the next ones can be fetched meanwhile.
void addLeaves(const std::vector<const float *> &chosen, long shapeSize, float *shape)
{
    const size_t bytes = size_t(shapeSize) * sizeof(float);
    for (size_t t = 0; t < chosen.size(); ++t) {
#if defined(__GNUC__)
        if (t + prefetchDistance < chosen.size()) {
            const char *ahead = reinterpret_cast<const char *>(chosen[t + prefetchDistance]);
            for (size_t offset = 0; offset < bytes; offset += 64)
                __builtin_prefetch(ahead + offset);
        }
#endif
        const float *leaf = chosen[t];
        for (long j = 0; j < shapeSize; ++j)
            shape[j] += leaf[j];
    }
}

} // namespace

struct LandmarkModel::Data
{
    dlib::matrix<float, 0, 1> initialShape;
    std::vector<Cascade> cascades;

    bool read(std::istream &in);
};

// The stream holds what dlib's shape predictor serialises: a version, the mean shape, the
// forests, then the anchors and the deltas of every cascade. The trees are moved into the flat
// arrays one at a time, so the whole model is never held twice.
bool LandmarkModel::Data::read(std::istream &in)
{
    int version = 0;
    dlib::deserialize(version, in);
    if (version != 1)
        return false;
    dlib::deserialize(initialShape, in);
    unsigned long cascadeCount = 0;
    dlib::deserialize(cascadeCount, in);
    if (initialShape.size() != long(2 * modelPoints) || cascadeCount > 1000)
        return false;
    cascades.resize(cascadeCount);
    for (Cascade &cascade : cascades) {
        unsigned long trees = 0;
        dlib::deserialize(trees, in);
        for (unsigned long t = 0; t < trees; ++t) {
            dlib::impl::regression_tree tree;
            // The tree's reader is a friend, found through the tree's namespace.
            deserialize(tree, in);
            if (!cascade.append(tree, initialShape.size()))
                return false;
        }
    }
    std::vector<std::vector<unsigned long>> anchors;
    std::vector<std::vector<dlib::vector<float, 2>>> deltas;
    dlib::deserialize(anchors, in);
    dlib::deserialize(deltas, in);
    if (anchors.size() != cascadeCount || deltas.size() != cascadeCount)
        return false;
    for (size_t i = 0; i < cascadeCount; ++i) {
        cascades[i].anchors = std::move(anchors[i]);
        cascades[i].deltas = std::move(deltas[i]);
        if (!cascades[i].check(modelPoints))
            return false;
    }
    return true;
}

LandmarkModel::LandmarkModel(std::unique_ptr<const Data> data) : d(std::move(data)) { }

LandmarkModel::~LandmarkModel() = default;

std::shared_ptr<const LandmarkModel> LandmarkModel::read(const QString &path)
{
    try {
        std::ifstream in(QFile::encodeName(path).constData(), std::ios::binary);
        if (!in)
            return nullptr;
        std::unique_ptr<Data> data(new Data);
        if (!data->read(in)) {
            qWarning() << "Landmark model is not a 68-point shape predictor:" << path;
            return nullptr;
        }
        return std::shared_ptr<const LandmarkModel>(new LandmarkModel(std::move(data)));
    } catch (const std::exception &e) {
        qWarning() << "Landmark model unreadable:" << path << e.what();
        return nullptr;
    }
}

QStringList LandmarkModel::candidatePaths()
{
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath())
                     .filePath(QStringLiteral("model/") + QLatin1String(modelFileName));
    paths << QStringLiteral("/usr/share/dlib/") + QLatin1String(modelFileName);
    return paths;
}

std::shared_ptr<const LandmarkModel> LandmarkModel::shared()
{
    QMutexLocker lock(&modelMutex());
    std::shared_ptr<const LandmarkModel> &model = modelSlot();
    if (model)
        return model;
    for (const QString &path : candidatePaths()) {
        if (!QFileInfo(path).isFile())
            continue;
        model = read(path);
        if (model) {
            ++loads();
            return model;
        }
    }
    static bool warned = false;
    if (!warned)
        qWarning() << "No landmark model found in" << candidatePaths();
    warned = true;
    return nullptr;
}

int LandmarkModel::loadCount()
{
    return loads();
}

int LandmarkModel::pointCount() const
{
    return int(d->initialShape.size() / 2);
}

std::vector<cv::Point2f> LandmarkModel::fit(const cv::Mat &grey, const cv::Rect &box) const
{
    if (grey.empty() || grey.type() != CV_8UC1)
        return {};
    const dlib::cv_image<unsigned char> image(grey);
    const dlib::rectangle rect(box.x, box.y, box.x + box.width - 1, box.y + box.height - 1);
    const long shapeSize = d->initialShape.size();
    dlib::matrix<float, 0, 1> shape = d->initialShape;
    std::vector<float> features;
    std::vector<const float *> chosen;
    for (const Cascade &cascade : d->cascades) {
        dlib::impl::extract_feature_pixel_values(image, rect, shape, d->initialShape,
                                                 cascade.anchors, cascade.deltas, features);
        cascade.chooseLeaves(features, shapeSize, &chosen);
        addLeaves(chosen, shapeSize, &shape(0));
    }
    const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(rect);
    std::vector<cv::Point2f> points;
    for (long i = 0; i < shapeSize / 2; ++i) {
        const dlib::point p = toImage(dlib::impl::location(shape, i));
        points.emplace_back(float(p.x()), float(p.y()));
    }
    return points;
}
